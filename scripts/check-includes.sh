#!/usr/bin/env bash
# Reads every include of the meter library and of the program against their rules and names each one
# that breaks them:
# - a library layer includes only its own folder and the layers below it; protocol and modem do not
#   include each other; a library header is named with its layer ("values/zr_obis.h"), never alone and
#   never through "../";
# - the program's pages do not include its shell.
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
lib="$root/zrlib/elmeter_api/zrlib_elmeter"
app="$root/app"

order=(values reference transport dlms script protocol modem engine)
# What each layer may include besides itself.
declare -A allowed=(
  [values]=""
  [reference]="values"
  [transport]="values reference"
  [dlms]="values reference transport"
  [script]="values reference transport dlms"
  [protocol]="values reference transport dlms script"
  [modem]="values reference transport dlms script"
  [engine]="values reference transport dlms script protocol modem"
)

declare -A library_header=()
for layer in "${order[@]}"; do
  for header in "$lib/$layer"/*.h; do
    library_header[$(basename "$header")]=1
  done
done

faults=0
fault() {
  echo "$1: $2" >&2
  faults=$((faults + 1))
}

includes_of() {
  grep -oE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$1" | sed -E 's/.*"([^"]+)"/\1/' || true
}

for layer in "${order[@]}"; do
  for file in "$lib/$layer"/*.h "$lib/$layer"/*.cpp; do
    [ -e "$file" ] || continue
    while read -r name; do
      [ -n "$name" ] || continue
      case "$name" in
        ../* | */../*) fault "${file#"$root"/}" "\"$name\" reaches out through ../" ;;
        */*)
          folder="${name%%/*}"
          [ -z "${allowed[$folder]+x}" ] && continue
          [ "$folder" = "$layer" ] && continue
          [[ " ${allowed[$layer]} " == *" $folder "* ]] ||
            fault "${file#"$root"/}" "the $layer layer includes \"$name\" of the $folder layer" ;;
        *)
          [ -n "${library_header[$name]+x}" ] && fault "${file#"$root"/}" "\"$name\" without its layer" ;;
      esac
    done < <(includes_of "$file")
  done
done

while IFS= read -r -d '' file; do
  while read -r name; do
    [ -n "$name" ] || continue
    case "$name" in
      shell/*) fault "${file#"$root"/}" "a page includes the shell's \"$name\"" ;;
    esac
  done < <(includes_of "$file")
done < <(find "$app/pages" -name '*.h' -print0 -o -name '*.cpp' -print0)

# The library's users name its headers with their layer too.
while IFS= read -r -d '' file; do
  while read -r name; do
    [ -n "$name" ] || continue
    [[ "$name" == */* ]] && continue
    [ -n "${library_header[$name]+x}" ] && fault "${file#"$root"/}" "\"$name\" without its layer"
  done < <(includes_of "$file")
done < <(find "$app" "$root/tests" "$root/bench" \( -name '*.h' -o -name '*.cpp' \) -print0)

if ((faults)); then
  echo "$faults include(s) break the layer rules" >&2
  exit 1
fi
echo "includes follow the layer rules"
