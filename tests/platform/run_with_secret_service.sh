#!/bin/sh
# Runs a test program inside a private D-Bus session with an unlocked GNOME
# keyring (the Secret Service), HOME and XDG_RUNTIME_DIR in a temporary
# folder, so the test never touches the user's own keyring.
set -eu
for tool in dbus-run-session gnome-keyring-daemon dbus-send; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool missing: the Secret Service test is skipped" >&2
        exec "$@" --gtest_filter=-*
    fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/home/.local/share" \
    XDG_CONFIG_HOME="$tmp/home/.config" VORLANE_SECRET_SERVICE_TEST=1
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL
exec dbus-run-session -- sh -c '
    printf "%s" "vorlane-test" > "$HOME/password"
    gnome-keyring-daemon --foreground --unlock --components=secrets < "$HOME/password" >/dev/null 2>&1 &
    keyring=$!
    # Wait (bounded) until the keyring owns its bus name.
    i=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
        i=$((i + 1))
        if [ $i -gt 100 ]; then echo "the keyring did not start" >&2; kill $keyring; exit 1; fi
        sleep 0.05
    done
    status=0
    "$@" || status=$?
    kill $keyring 2>/dev/null || true
    wait $keyring 2>/dev/null || true
    exit $status
' sh "$@"
