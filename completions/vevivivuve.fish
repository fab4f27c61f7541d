# fish completion for vevivivuve, the command-line client of the morlen admin API.
#
# Options are offered only where the grammar accepts them, and only until
# given (each may be given once): the connection options before the command,
# -6/--ip6 after `peers show` and `session show`, the ping options after
# `ping`, --from after `route get`.

# Options that take a value, per command path.
function __vevivivuve_value_opts
    switch $argv[1]
        case top
            printf '%s\n' -a --address -p --port -P --password -c --morlenadmin
        case ping
            printf '%s\n' -t --type -r --resolve -c --count -l --length -p --pattern
        case 'route get'
            printf '%s\n' --from
    end
end

# Subcommands, per command path (without `help`).
function __vevivivuve_subcommands
    switch $argv[1]
        case top
            printf '%s\n' cexec peers ping route session util
        case peers session
            printf '%s\n' show
        case route
            printf '%s\n' get
        case util
            printf '%s\n' key2ip6 priv2pub keygen
    end
end

# Walks the words before the cursor. Prints the command path on the first
# line: top, cexec, cexec:args, peers, peers show, ping, route, route get,
# session, session show, util, util key2ip6, ..., help:PATH for `help`
# followed by the commands named so far, or unknown (nothing can follow, as
# after "--" outside cexec's arguments, or after a word the grammar refuses).
# Then the options already given at that level, one a line (-x or --name).
function __vevivivuve_walk
    set -l tokens (commandline -opc)
    set -e tokens[1]
    set -l path top
    set -l used
    set -l want 0
    for w in $tokens
        if test $want = 1
            set want 0
            continue
        end
        if test $path = cexec:args
            continue
        end
        if string match -q 'help:*' -- $path
            set -l target (string replace 'help:' '' -- $path)
            if not contains -- $w (__vevivivuve_subcommands $target)
                echo unknown
                return
            end
            if test $target = top
                set path help:$w
            else
                set path "help:$target $w"
            end
            continue
        end
        if string match -qr '^-.' -- $w
            if test $w = --
                # What follows is a positional value, which no level completes.
                echo unknown
                return
            end
            # Help and version are answered whatever follows them.
            if contains -- $w -h --help; or begin
                    test $path = top; and contains -- $w -V --version
                end
                echo unknown
                return
            end
            if contains -- $w (__vevivivuve_value_opts $path)
                set want 1
            end
            # The option's name: --name of --name=value, -x of -xVALUE.
            if string match -q -- '--*' $w
                set -a used (string replace -r '=.*' '' -- $w)
            else
                set -a used (string sub -l 2 -- $w)
            end
            continue
        end
        switch $path
            case top peers session route util
                if test $w = help
                    set path help:$path
                    continue
                end
                if not contains -- $w (__vevivivuve_subcommands $path)
                    echo unknown
                    return
                end
                if test $path = top
                    set path $w
                else
                    set path "$path $w"
                end
                set used
            case cexec
                set path cexec:args
        end
    end
    # An option still waiting for its value is completed as it stands, so
    # it does not count as given yet.
    if test $want = 1
        set -e used[-1]
    end
    echo $path
    printf '%s\n' $used
end

function __vevivivuve_path
    set -l walk (__vevivivuve_walk)
    echo $walk[1]
end

# At command path $argv[1], the option -$argv[2] / --$argv[3] ("" for no
# short name) is accepted and not yet given: each may be given only once.
function __vevivivuve_opt
    set -l walk (__vevivivuve_walk)
    test "$walk[1]" = $argv[1]; or return 1
    test -n "$argv[2]"; and contains -- -$argv[2] $walk[2..-1]; and return 1
    not contains -- --$argv[3] $walk[2..-1]
end

function __vevivivuve_at
    contains -- (__vevivivuve_path) $argv
end

# -h/--help is accepted everywhere but among cexec's arguments and after `help`.
function __vevivivuve_help_flag
    set -l path (__vevivivuve_path)
    not contains -- $path cexec:args unknown; and not string match -q 'help:*' -- $path
end

# The subcommands that `help` can name next.
function __vevivivuve_help_next
    set -l path (__vevivivuve_path)
    string match -q 'help:*' -- $path; or return
    __vevivivuve_subcommands (string replace 'help:' '' -- $path)
end

complete -c vevivivuve -f

# Connection options, before the command.
set -l top '__vevivivuve_at top'
complete -c vevivivuve -n '__vevivivuve_opt top a address' -s a -l address -x -d 'Remote IP address (either IPv4 or IPv6)'
complete -c vevivivuve -n '__vevivivuve_opt top p port' -s p -l port -x -d 'Remote UDP port'
complete -c vevivivuve -n '__vevivivuve_opt top P password' -s P -l password -x -d 'Connection password for morlen instance'
complete -c vevivivuve -n '__vevivivuve_opt top c morlenadmin' -s c -l morlenadmin -r -F -d 'Path to config file (~/.morlenadmin used by default)'
complete -c vevivivuve -n '__vevivivuve_opt top V version' -s V -l version -d 'Print version'
complete -c vevivivuve -n __vevivivuve_help_flag -s h -l help -d 'Print help'

# Commands.
complete -c vevivivuve -n $top -a cexec -d 'Call specified morlen RPC, or list available RPCs if none specified'
complete -c vevivivuve -n $top -a peers -d 'Perform operations with morlen peers (show current peers by default)'
complete -c vevivivuve -n $top -a ping -d 'Send a morlen ping to a node'
complete -c vevivivuve -n $top -a route -d 'Get route to destination'
complete -c vevivivuve -n $top -a session -d 'Perform operations with morlen sessions (show current sessions by default)'
complete -c vevivivuve -n $top -a util -d 'Locally perform utility functions over data (public and private keys)'
complete -c vevivivuve -n '__vevivivuve_at top peers route session util' -a help -d 'Print this message or the help of the given subcommand(s)'
complete -c vevivivuve -n __vevivivuve_help_next -a '(__vevivivuve_help_next)'

# peers and session.
complete -c vevivivuve -n '__vevivivuve_at peers' -a show -d 'Show current morlen peers (default)'
complete -c vevivivuve -n '__vevivivuve_at session' -a show -d 'Show current morlen sessions (default)'
complete -c vevivivuve -n '__vevivivuve_opt "peers show" 6 ip6' -s 6 -l ip6 -d 'Print ipv6 of peers rather than pubkeys'
complete -c vevivivuve -n '__vevivivuve_opt "session show" 6 ip6' -s 6 -l ip6 -d 'Print ipv6 of sessions rather than pubkeys'

# ping.
complete -c vevivivuve -n '__vevivivuve_opt ping t type' -s t -l type -x -a 'router switch getkey lladdr rpath snode' -d 'Send this type of ping message, default: "router"'
complete -c vevivivuve -n '__vevivivuve_opt ping r resolve' -s r -l resolve -x -a 'session snode default no s n d 0' -d 'resolve the path using this method, default: "default"'
complete -c vevivivuve -n '__vevivivuve_opt ping c count' -s c -l count -x -d 'stop after <count> replies'
complete -c vevivivuve -n '__vevivivuve_opt ping l length' -s l -l length -x -d 'number of data bytes to be sent, default: pattern.len() or zero'
complete -c vevivivuve -n '__vevivivuve_opt ping p pattern' -s p -l pattern -x -d 'hex data pattern, default: --length random bytes, if length > pattern.len(), pattern is repeated'
complete -c vevivivuve -n '__vevivivuve_opt ping v verbose' -s v -l verbose -d 'Display additional data, including the entire response in the case of router ping'

# route.
complete -c vevivivuve -n '__vevivivuve_at route' -a get -d 'Get the route to a given destination'
complete -c vevivivuve -n '__vevivivuve_opt "route get" "" from' -l from -x -a 'session snode' -d 'Ask only the session table or only the supernode'

# util.
set -l util '__vevivivuve_at util'
complete -c vevivivuve -n $util -a key2ip6 -d 'Calculate IPv6 address(es) to be assigned to peer(s) depending on their public key(s)'
complete -c vevivivuve -n $util -a priv2pub -d 'Calculate the public key(s) which correspond to the given private key(s)'
complete -c vevivivuve -n $util -a keygen -d 'Generate a private-public key pair, and display it along with its IPv6 address'
