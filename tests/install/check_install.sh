#!/usr/bin/env bash
# Installs the program into a temporary prefix, validates the installed desktop entry and AppStream
# metadata, and starts the installed program the way the desktop entry does, in a home of its own:
# it must find its styles under the prefix and keep its data in the user's data folder.
# Arguments: the cmake program, the build folder, the application id and the version.
set -euo pipefail
cmake=$1 build=$2 id=$3 version=$4

work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/stderr" ] && sed 's/^/  program: /' "$work/stderr" >&2
    exit 1
}

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }
prefix=$(cd "$prefix" && pwd -P) # the program sees its own folder with links resolved

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
for file in bin/tillwick "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$id.svg" "share/icons/hicolor/48x48/apps/$id.png" \
    "share/icons/hicolor/128x128/apps/$id.png"; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
styles=$(find "$prefix/share/tillwick/Styles" -name '*.Style' | wc -l)
[ "$styles" -eq 36 ] || fail "$styles styles installed, not 36"
[ ! -e "$prefix/bin/Styles" ] || fail "styles installed beside the program"
for size in 48 128; do
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    read -r -a dims < <(od -An -tu1 -j16 -N8 "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png")
    [ "$(((dims[2] << 8) + dims[3]))x$(((dims[6] << 8) + dims[7]))" = "${size}x${size}" ] \
        || fail "the ${size} px icon is not ${size} by ${size}"
done

desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata does not name release $version"

out=$(cd "$work" && "$prefix/bin/tillwick" --version) || fail "--version"
[ "$out" = "Tillwick $version" ] || fail "--version printed \"$out\""

# Started as the desktop entry says, from a folder of no importance and with an empty home.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
mkdir -p "$work/somewhere" "$work/home"
data=$work/home/.local/share/Tillwick/DataFiles
(
    cd "$work/somewhere"
    # shellcheck disable=SC2086 # the Exec line is words, as the desktop splits it
    exec env PATH="$prefix/bin:$PATH" HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
        QT_LOGGING_RULES="tillwick.styles.debug=true" $exec_line
) 2>"$work/stderr" &
pid=$!
for _ in $(seq 600); do
    if [ -f "$data/Summary.cds" ] && grep -q 'style sheet read from' "$work/stderr"; then
        break
    fi
    kill -0 "$pid" 2>/dev/null || fail "the installed program ended at start"
    sleep 0.1
done
[ -f "$data/Summary.cds" ] || fail "no $data/Summary.cds"
grep -qF "style sheet read from $prefix/share/tillwick/Styles/" "$work/stderr" \
    || fail "the styles were not read from $prefix/share/tillwick/Styles"
[ ! -e "$work/somewhere/DataFiles" ] || fail "data kept in the folder it was started from"
kill -0 "$pid" 2>/dev/null || fail "the installed program ended"
echo "installed, validated and started from $prefix"
