#!/usr/bin/env bash
# The markup-text collector keeps every balanced markup text of the given
# documents once, verbatim, with the kind that says where a program puts
# it, unescapes C escapes, and counts the parts of longer texts it leaves out.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

cat > "$work/a.md" <<'DOC'
A tip: "<TextBlock Foreground='%s'>%s</TextBlock>" and the same again: "<TextBlock Foreground='%s'>%s</TextBlock>".
Inline: `<Bold>%s</Bold> %s` then "<Border/><Border/>" and "<ColumnDefinition Width='Auto'/>".
Escapes: "<StackPanel>\t<TextBlock TextWrapping=\"Wrap\">x</TextBlock></StackPanel>".
An opening part: "<Page><StackPanel>" and a closing one "</StackPanel></Page>"; crossed: "<Bold><Italic>a</Bold></Italic>".
Not markup: "a < b", "<br>" and "{fs}".
DOC
cat > "$work/b.md" <<'DOC'
Second file: "<LineBreak/>"
DOC

out="$(python3 "$here/../collect-markup-texts" "$work/a.md" "$work/b.md" 2> "$work/err")"
expected=$(cat <<'TABLE'
{MarkupTextKind::Whole, "<TextBlock Foreground='%s'>%s</TextBlock>"},
{MarkupTextKind::Inline, "<Bold>%s</Bold> %s"},
{MarkupTextKind::Children, "<Border/><Border/>"},
{MarkupTextKind::Definition, "<ColumnDefinition Width='Auto'/>"},
{MarkupTextKind::Whole, "<StackPanel>\t<TextBlock TextWrapping=\"Wrap\">x</TextBlock></StackPanel>"},
{MarkupTextKind::Inline, "<LineBreak/>"},
TABLE
)
if [[ "$(grep -v '^//' <<< "$out")" != "$expected" ]]; then
  echo "FAIL: the table"
  diff <(grep -v '^//' <<< "$out") <(echo "$expected")
  status=1
fi
if ! grep -q "6 texts kept, 3 parts of longer texts left out" "$work/err"; then
  echo "FAIL: the count: $(cat "$work/err")"
  status=1
fi
[[ $status == 0 ]] && echo "collect-markup-texts: all cases hold"
exit $status
