#include "tests/support/pdf_check.h"

#include "tests/support/outside_tool.h"

namespace orbisk::test {

testing::AssertionResult PassesQpdfCheck(const QString& pdf) {
    const ToolRun qpdf = RunOutsideTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    if (!qpdf.started) {
        return testing::AssertionFailure() << "qpdf is missing (scripts/setup installs it)";
    }
    // 0: sound; 2: errors; 3: warnings only, which a sound file has none of.
    // qpdf tells what it found wrong on the standard error.
    if (qpdf.exitCode != 0) {
        return testing::AssertionFailure()
               << "qpdf --check " << pdf.toStdString() << " exited " << qpdf.exitCode << ":\n"
               << qpdf.output.toStdString() << qpdf.errors.toStdString();
    }
    return testing::AssertionSuccess();
}

}  // namespace orbisk::test
