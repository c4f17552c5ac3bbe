#!/bin/sh
# Runs scripts/check-layers on a small tree of its own with one include per
# file, and compares what it reports with what each include must give.
#   layering-fixtures.sh <scripts/check-layers>
set -eu
check="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# file | include | what check-layers must report after "file: ", or nothing
# when the include is allowed
cases='src/orders/Upward.cpp|#include "templates/TemplateRules.h"|#include "templates/TemplateRules.h" (orders may include only lower folders than itself)
src/templates/Rules.cpp|#include "order_rules/OrderRules.h"|
src/template_import/Import.cpp|#include "order_rules/windows/OrderForm.h"|
src/order_rules/Peer.cpp|#include "printing/FrmPrintPre.h"|#include "printing/FrmPrintPre.h" (order_rules may include only lower folders than itself)
src/order_rules/Down.cpp|#include "../core/Startup.h"|
src/core/Own.cpp|#include "core/Lookups.h"|
src/db/Beside.cpp|#include "Recordset.h"|
src/db/System.cpp|#include "QtCore/QString"|
src/newfolder/New.cpp|#include "core/Lookups.h"|folder newfolder has no level in scripts/check-layers
src/core/Support.cpp|#include "support/Utf8.h"|#include "support/Utf8.h" (test support outside tests)
tests/orders/Support.cpp|#include "support/Utf8.h"|
tests/support/Fixture.h|#include "orders/windows/frmOrder.h"|
tests/core/Upward.cpp|#include "orders/OrderSave.h"|#include "orders/OrderSave.h" (core may include only lower folders than itself)
bench/Bench.cpp|#include "orders/OrderSave.h"|
src/launcher/Nuvarel.cpp|#include "core/Lookups.h"|#include "core/Lookups.h" (a standalone deliverable includes Nuvarel)
src/launcher/Chinese.cpp|#include "platform/QtTranslation.h"|
src/launcher/Tools.cpp|#include "tools/common/KeepAbove.h"|#include "tools/common/KeepAbove.h"
src/tools/vfwcam/Common.cpp|#include "tools/common/KeepAbove.h"|'

expected="$tree/expected"
: >"$expected"
printf '%s\n' "$cases" | while IFS='|' read -r file include report; do
  mkdir -p "$tree/$(dirname "$file")"
  printf '// fixture\n%s\n' "$include" >"$tree/$file"
  [ -z "$report" ] || printf '%s: %s\n' "$file" "$report" >>"$expected"
done

status=0
bash "$check" "$tree" >"$tree/out" 2>"$tree/err" || status=$?
grep -v '^Includes above' "$tree/err" | sort >"$tree/reported" || true
sort "$expected" >"$tree/wanted"
if [ "$status" -ne 1 ] || ! diff -u "$tree/wanted" "$tree/reported"; then
  echo "check-layers exited $status; expected exit 1 and the reports above (- wanted, + reported)" >&2
  exit 1
fi

# A clean tree passes.
rm -rf "$tree/src/orders/Upward.cpp" "$tree/src/order_rules/Peer.cpp" "$tree/src/newfolder" \
       "$tree/src/core/Support.cpp" "$tree/tests/core/Upward.cpp" "$tree/src/launcher"
if ! bash "$check" "$tree"; then
  echo "check-layers refused a tree whose includes all run downward" >&2
  exit 1
fi
