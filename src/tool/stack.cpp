/*
 * Gets stack room by raising the soft limit, or failing that by running the body on a thread with
 * a fixed stack size.
 */
#include "tool/stack.h"

#include <pthread.h>
#include <sys/resource.h>

namespace vvv {

bool reserve_stack() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0) return false;
  const auto reaches = [](rlim_t value) { return value == RLIM_INFINITY || value >= kStackRoom; };
  if (reaches(limit.rlim_cur)) return true;
  // With a 4 MiB hard limit, a 256 KiB soft limit rises to 4 MiB, but the result is still false.
  limit.rlim_cur = reaches(limit.rlim_max) ? rlim_t{kStackRoom} : limit.rlim_max;
  return ::setrlimit(RLIMIT_STACK, &limit) == 0 && reaches(limit.rlim_cur);
}

namespace {

struct Call {
  const std::function<int()>* body;
  int status;
};

extern "C" void* run_call(void* argument) {
  auto* call = static_cast<Call*>(argument);
  call->status = (*call->body)();
  return nullptr;
}

}  // namespace

int run_with_stack_room(const std::function<int()>& body) {
  if (reserve_stack()) return body();
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return body();
  // The thread writes its status into this local, which stays alive because the join precedes the
  // return.
  Call call{&body, 0};
  pthread_t thread;
  const bool started = ::pthread_attr_setstacksize(&attributes, kStackRoom) == 0 &&
                       ::pthread_create(&thread, &attributes, run_call, &call) == 0;
  ::pthread_attr_destroy(&attributes);
  if (!started) return body();
  ::pthread_join(thread, nullptr);
  return call.status;
}

}  // namespace vvv
