# shellcheck shell=bash
# Sourced by the scripts that start tools/bucket/bucket.py in the background.

# Waits up to ten seconds for the bucket's first line ("listening on 127.0.0.1:PORT ca PATH") in
# its log and prints "127.0.0.1:PORT PATH". The bucket writes that line once its socket is bound, so
# the log is the only way to learn the port it chose. Prints the log and fails when the line never
# comes (the bucket failed to start).
bucket_listening() { # log
    local log=$1 listening='' _
    for _ in $(seq 100); do
        listening=$(sed -n 's/^listening on \(127\.0\.0\.1:[0-9]*\) ca \(.*\)$/\1 \2/p' "$log")
        if [ -n "$listening" ]; then
            echo "$listening"
            return 0
        fi
        sleep 0.1
    done
    echo "the release bucket did not start:" >&2
    cat "$log" >&2
    return 1
}
