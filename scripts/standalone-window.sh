# Sourced by the scripts that drive the standalone program on a virtual
# display (screenshots, idle CPU): starts the program with its output in
# $HOME/log.txt and waits up to 10 s for its window. Sets `pid` and
# `window`; exits the calling shell with the log shown when no window comes.
start_standalone() {
    "$1" > "$HOME/log.txt" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 1 50); do
        window=$(xdotool search --name "Orvik Veltrana" 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        sleep 0.2
    done
    [ -n "$window" ] || { echo "no window"; cat "$HOME/log.txt"; kill "$pid"; exit 1; }
}
