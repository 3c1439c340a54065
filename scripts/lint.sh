#!/usr/bin/env bash
# Static checks that fail on any finding.
#   scripts/lint.sh format            every tracked C++ file must be as clang-format writes it
#   scripts/lint.sh tidy BUILD_DIR    clang-tidy over src/ with BUILD_DIR/compile_commands.json
# The tidy part reads headers the build generates (moc, autogen), so BUILD_DIR
# must have been built once.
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
        git ls-files -z '*.cpp' '*.h' | xargs -0 "$clang_format" --dry-run --Werror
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
        # Every file runs to its end, so one run lists all findings; the exit
        # status still says whether any file had one.
        # shellcheck disable=SC2086
        if printf '%s\n' $files | xargs -P "$jobs" -I{} \
            "$clang_tidy" -p "$build" --quiet --header-filter="$filter" --warnings-as-errors='*' {}; then
            echo "tidy: clean ($((SECONDS - started)) s)"
        else
            echo "tidy: findings above ($((SECONDS - started)) s)" >&2
            exit 1
        fi
        ;;
    *)
        echo "usage: scripts/lint.sh format | tidy BUILD_DIR" >&2
        exit 2
        ;;
esac
