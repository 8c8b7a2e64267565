#pragma once

// Files a test cannot check where it runs (under Wine there is no xmllint and no GDAL
// driver that reads GPX or KML, no poppler for PDF) are handed to the machine that runs the
// tests: copied to the folder NAVRIK_TEST_GPX_EXPORT names, where
// packaging/windows/test.sh checks them once the test programs have ended.

#include <QString>

namespace navrik::test {

// Copies `path` there under a name of its own (its path in `exported`, when given).
// Returns false, with why, when there is no such folder or the copy fails: a file
// nothing can check must not pass.
bool export_to_host(const QString& path, QString& why, QString* exported = nullptr);

}  // namespace navrik::test
