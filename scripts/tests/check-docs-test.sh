#!/usr/bin/env bash
# The documents' check passes a tree whose README and docs/ name only scripts,
# programs, options and documents that exist, and names each one that does not;
# then it passes the real tree's documents.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
check=(python3 "$here/../check-docs")
# shellcheck source=planted-tree.sh
source "$here/planted-tree.sh"

put CMakePresets.json '{"configurePresets": [{"name": "release", "binaryDir": "${sourceDir}/build/release"}],' \
  ' "testPresets": [{"environment": {"XDG_CACHE_HOME": "${sourceDir}/build/test-home/cache"}}]}'
put scripts/serve '#!/usr/bin/env bash' '# --port PORT is passed on' 'exec orvida-web "$@"'
put src/webhost/CMakeLists.txt 'add_executable(orvida-web Main.cpp)'
put bench/CMakeLists.txt 'orvida_bench(sort_bench SOURCES sort_bench.cpp)'
put src/webhost/Main.cpp 'const char* kOption = "--set-password";' 'const char* kHelp = "--help";'
put docs/web.md '# The web services' '' '## Exit codes' '' 'Run `build/release/bin/orvida-web --set-password admin`.' \
  'Back to [the front page](../README.md).'
put README.md '# Orvida' '' '    bash scripts/serve --port 8082 ~/Pictures' '' \
  'Then `orvida-web --help`, `sort_bench`, `build/test-home/cache/orvida/taglists`,' \
  'see [exit codes](docs/web.md#exit-codes) and `docs/web.md`.' '```sh' 'curl -s http://127.0.0.1:8081/info' '```'
expect "documents that name what exists" 0 "commands and links hold"

while IFS='|' read -r what line pattern; do
  cp "$tree/README.md" "$tree/README.kept"
  printf '%s\n' "$line" >> "$tree/README.md"
  expect "$what" 1 "$pattern"
  mv "$tree/README.kept" "$tree/README.md"
done <<'CASES'
a script that is not there|Start `bash scripts/desktop`.|^README.md:10: `bash scripts/desktop`: no script scripts/desktop
an option the script does not know|`bash scripts/serve --cpus 0-1 ~/Pictures`|^README.md:10: .*scripts/serve knows no --cpus
a script in a code block|    bash scripts/build|^README.md:10: `bash scripts/build`: no script
a program no CMake file makes|`build/release/bin/orvida-cli`|^README.md:10: .*no program orvida-cli in the CMake files
a bench by its name alone|`scan_bench`|^README.md:10: `scan_bench`: no program scan_bench
a build folder no preset names|`build/debug/bin/orvida-web`|^README.md:10: .*build/debug is no folder of CMakePresets.json
an option the program does not know|`orvida-web --reset-password admin`|^README.md:10: .*orvida-web knows no --reset-password
a link to a missing document|See [files](docs/files.md).|^README.md:10: link docs/files.md: no file docs/files.md
a link to a missing heading|See [codes](docs/web.md#exit-status).|^README.md:10: link docs/web.md#exit-status: no heading
a missing document in backticks|Read `docs/desktop.md`.|^README.md:10: link docs/desktop.md: no file
CASES

put docs/web.md '# The web services' '' 'See [benchmarks](benchmarks.md).'
expect "a link between documents that does not resolve" 1 "^docs/web.md:3: link benchmarks.md: no file docs/benchmarks.md"

check=(python3 "$here/../check-docs")
out=$("${check[@]}" "$here/../.." 2>&1)
if [ $? -ne 0 ]; then echo "FAIL: the tree's own documents"; echo "$out"; status=1; else echo "ok: the tree's own documents"; fi

exit $status
