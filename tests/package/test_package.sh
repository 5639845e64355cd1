#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks what it holds, unpacks it into a
# scratch root and starts the program from there on the offscreen platform, the way the
# desktop menu starts it and the way a shell does.
#
# Arguments: the build directory, the probe library (probe.cpp) and the project's
# version. Everything the test makes goes into a temporary directory of its own, removed
# when the test ends.
set -euo pipefail
build=$1 probe=$2 version=$3

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestor-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The package.
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1
then
  cat "$scratch/cpack.log" >&2
  fail "cpack"
fi
shopt -s nullglob
debs=("$scratch"/out/kestor_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "cpack made ${#debs[@]} packages"
deb=${debs[0]}
echo "package: $deb"

# Control data: the libraries the programs link, found by dpkg-shlibdeps.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = kestor ] || fail "package name $(field Package)"
debversion=$(field Version)
[[ $debversion == "$version"-* ]] || fail "version $debversion is not $version-<release>"
depends=$(field Depends)
echo "Depends: $depends"
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6; do
  [[ ", $depends," =~ ", $needed"[\ ,] ]] || fail "Depends has no $needed"
done
# Nothing runs at installation or removal: the desktop's caches are updated by the
# triggers of the packages that own them.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v -x -e ./ -e ./control -e ./md5sums || true)
[ -z "$scripts" ] || fail "maintainer scripts: $scripts"
owners=$(dpkg-deb --contents "$deb" | awk '$2 != "root/root"')
[ -z "$owners" ] || fail "files not owned by root: $owners"

root=$scratch/root
dpkg -x "$deb" "$root"

# The private directory holds exactly the programs and libraries the build installs
# there, each with every library it links found on this system; no library goes into
# a public library path.
private=$root/usr/libexec/kestor
libraries=()
expected=()
while read -r kind name; do
  expected+=("$name")
  [ -f "$private/$name" ] || fail "no $name in /usr/libexec/kestor"
  case $kind in
    program) [ -x "$private/$name" ] || fail "$name is not executable" ;;
    library) libraries+=("$name") ;;
  esac
  if ldd "$private/$name" | grep 'not found'; then fail "$name links a library that is missing"; fi
done <"$build/kestor-private-files.txt"
[ ${#libraries[@]} -gt 0 ] || fail "no optimiser library in $build/kestor-private-files.txt"
present=$(cd "$private" && ls)
[ "$present" = "$(printf '%s\n' "${expected[@]}" | sort)" ] ||
  fail "/usr/libexec/kestor holds: $present"
public=$(cd "$root" && find lib usr/lib usr/lib64 -name '*.so*' 2>/dev/null || true)
[ -z "$public" ] || fail "libraries in a public path: $public"

# Desktop entry, icon, AppStream metadata, manual page, changelog: present, valid, and
# of this version.
desktops=("$root"/usr/share/applications/*.desktop)
[ ${#desktops[@]} -eq 1 ] || fail "${#desktops[@]} desktop entries"
desktop=${desktops[0]}
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appid=$(basename "$desktop" .desktop)
metainfo=$root/usr/share/metainfo/$appid.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version in $metainfo"
icon=$(sed -n 's/^Icon=//p' "$desktop")
hicolor=$root/usr/share/icons/hicolor
[ -f "$hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
for size in 16 22 24 32 48 64 128 256; do
  file "$hicolor/${size}x$size/apps/$icon.png" | grep -q "PNG image data, $size x $size," ||
    fail "no $size x $size icon $icon"
done
zcat "$root/usr/share/man/man1/kestor.1.gz" | grep -q "^\.TH KESTOR 1 .*\"KESTOR $version\"" ||
  fail "the manual page is not of version $version"
# The package description, the AppStream metadata and the manual page tell of the
# least-stock mode, the cutting diagram and the PDF report.
man_page=$(zcat "$root/usr/share/man/man1/kestor.1.gz")
for text in "$(field Description)" "$(cat "$metainfo")" "$man_page"; do
  for feature in 'least[- ]stock|LEAST STOCK' 'cutting diagram' 'PDF'; do
    grep -q -E "$feature" <<<"$text" || fail "no word of '$feature' in: ${text:0:60}..."
  done
done
zcat "$root/usr/share/doc/kestor/changelog.Debian.gz" | head -1 |
  grep -q -F "kestor ($debversion) " || fail "the changelog has no entry for $debversion"
[ -f "$root/usr/share/doc/kestor/copyright" ] || fail "no copyright file"

# Starting the program. The probe runs inside it: it makes one calculation and loads the
# optimiser libraries (probe.cpp).
guide=$root/usr/share/kestor/readme.txt
[ -f "$guide" ] || fail "no user guide"
# The program's runtime files (the socket by which a second start raises it) stay in the
# scratch directory too.
mkdir -m 700 "$scratch/run"
start() {
  local dir=$1
  shift
  (cd "$dir" && timeout 60 env -u KESTOR_WORKDIR HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" \
    QT_QPA_PLATFORM=offscreen \
    LD_PRELOAD="$probe" KESTOR_PROBE_LIBRARIES="${libraries[*]}" "$@") ||
    fail "the program started by '$*' in $dir"
}

# From the menu: the command of the desktop entry, with the home directory as the
# current directory (as a desktop starts it). The working directory ~/kestor is made,
# with the user guide in it, and receives tmp.out.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
read -r -a command <<<"$exec_line"
[ -x "$root/usr/bin/${command[0]}" ] || fail "Exec=$exec_line: no ${command[0]} in /usr/bin"
command[0]=$root/usr/bin/${command[0]}
mkdir -p "$scratch/home"
start "$scratch/home" "${command[@]}"
work=$scratch/home/kestor
cmp -s "$guide" "$work/readme.txt" || fail "the user guide was not copied into ~/kestor"
[ -f "$work/tmp.out" ] || fail "no tmp.out in ~/kestor"
[ ! -e "$scratch/home/tmp.out" ] || fail "tmp.out written into the home directory"

# A guide the user changed later stays; one older than the installed guide is replaced.
echo "my notes" >>"$work/readme.txt"
start "$scratch/home" "${command[@]}"
grep -q "my notes" "$work/readme.txt" || fail "a newer user guide in ~/kestor was replaced"
touch -d 2000-01-01 "$work/readme.txt"
start "$scratch/home" "${command[@]}"
cmp -s "$guide" "$work/readme.txt" || fail "an older user guide in ~/kestor was not replaced"

# KESTOR_WORKDIR names another working directory.
mkdir -p "$scratch/elsewhere"
start "$scratch/home" env KESTOR_WORKDIR="$scratch/elsewhere/work" "${command[@]}"
cmp -s "$guide" "$scratch/elsewhere/work/readme.txt" || fail "no user guide in KESTOR_WORKDIR"
[ -f "$scratch/elsewhere/work/tmp.out" ] || fail "no tmp.out in KESTOR_WORKDIR"

# From a shell: the current directory, as it is.
mkdir -p "$scratch/here"
start "$scratch/here" "$root/usr/bin/kestor"
[ -f "$scratch/here/tmp.out" ] || fail "no tmp.out in the current directory"
[ ! -e "$scratch/here/readme.txt" ] || fail "the user guide was copied into the current directory"

# lintian: no errors (the warnings that remain are listed in the README).
if command -v lintian >/dev/null; then
  status=0
  report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
  grep -v 'running with root privileges' <<<"$report" || true
  [ $status -eq 0 ] || fail "lintian found errors"
else
  echo "lintian is not installed: not run"
fi
echo "package test passed"
