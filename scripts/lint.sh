#!/usr/bin/env bash
# Static checks that fail on any finding.
#   scripts/lint.sh format            every tracked C++ file must be as clang-format writes it
#   scripts/lint.sh tidy BUILD_DIR    clang-tidy over src/ with BUILD_DIR/compile_commands.json
#   scripts/lint.sh size BUILD_DIR    every function in src/ longer than 80 lines, and its length
# Both need BUILD_DIR configured, not built: no source under src/ includes a
# file the build generates.
set -euo pipefail
cd "$(dirname "$0")/.."

Find() {
    local name
    for name in "$@"; do
        command -v "$name" >/dev/null && { echo "$name"; return 0; }
    done
    echo "lint.sh: none of $* is installed (Debian: apt-get install clang-format clang-tidy)" >&2
    return 1
}

jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
    format)
        clang_format=$(Find clang-format clang-format-14)
        if ! git ls-files -z '*.cpp' '*.h' | xargs -0 "$clang_format" --dry-run --Werror; then
            echo "format: the lines above differ from .clang-format's layout ($clang_format -i FILE rewrites a file)" >&2
            exit 1
        fi
        echo "format: clean"
        ;;
    tidy)
        build=${2:?usage: scripts/lint.sh tidy BUILD_DIR}
        [ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure first" >&2; exit 1; }
        clang_tidy=$(Find clang-tidy clang-tidy-14)
        # Only our own headers report; Qt's, the system's and generated ones stay quiet.
        filter="^$PWD/src/"
        files=$(git ls-files 'src/*.cpp')
        started=$SECONDS
        # Every file is checked, so one run lists all findings; each file's
        # report is printed whole, not interleaved with the others'. The
        # vector kernels are one source for every instruction set: checked
        # for one of them, they are parsed once instead of once a target.
        # shellcheck disable=SC2016,SC2086
        if printf '%s\n' $files | xargs -P "$jobs" -I{} sh -c \
            'out=$("$0" -p "$1" --quiet --header-filter="$2" --warnings-as-errors="*" \
                   --extra-arg=-DHWY_COMPILE_ONLY_STATIC=1 "$3" 2>&1); rc=$?
             [ $rc -eq 0 ] || printf "%s\n" "$out"; exit $rc' "$clang_tidy" "$build" "$filter" {}; then
            echo "tidy: clean ($((SECONDS - started)) s)"
        else
            echo "tidy: findings above ($((SECONDS - started)) s)" >&2
            exit 1
        fi
        ;;
    size)
        # clang-tidy's function-size check counts a function's lines from its
        # opening brace to its closing one, blank lines and comments included.
        build=${2:?usage: scripts/lint.sh size BUILD_DIR}
        [ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure first" >&2; exit 1; }
        clang_tidy=$(Find clang-tidy clang-tidy-14)
        config="{Checks: '-*,readability-function-size',
                 CheckOptions: [{key: readability-function-size.LineThreshold, value: 80}]}"
        report=$(git ls-files 'src/*.cpp' | xargs -P "$jobs" -n 1 "$clang_tidy" -p "$build" --quiet \
                     --config="$config" --header-filter="^$PWD/src/" 2>/dev/null |
                 awk '/warning: function .* exceeds/ { name[$1] = $4 }
                      /note: [0-9]+ lines including/ { length_[$1] = $3 }
                      END { for (at in length_) print at, name[at], length_[at], "lines" }' | sort -u)
        if [ -n "$report" ]; then
            printf '%s\n' "$report"
            echo "size: the functions above are longer than 80 lines" >&2
            exit 1
        fi
        echo "size: no function in src/ is longer than 80 lines"
        ;;
    *)
        echo "usage: scripts/lint.sh format | tidy BUILD_DIR | size BUILD_DIR" >&2
        exit 2
        ;;
esac
