#include "core/command_ids.h"
#include "tests/app/capture_fixture.h"
#include "tests/support/env_guard.h"

#include <QDir>
#include <QFile>
#include <QPrinter>

#include <string>

namespace orbisk {
namespace {

using namespace ids::main_dlg;

// The names the Windows program used for its scratch files and its log.
const QStringList kOperatorFiles = {"tmp.bmp", "tmp.jpg", "log.log"};

// The private temporary folder cannot be made (a file stands where the cache
// folder should be): the start-up says so and goes on in the folder it was
// started from, which holds files of the operator's with the names the
// program once used for its scratch files and its log.
class NoTempFolderTest : public test::CaptureWindowTest {
  protected:
    NoTempFolderTest() {
        EXPECT_TRUE(test::WriteBytes(dir_.File("cache"), "no folder"));
        cache_.Set(QFile::encodeName(dir_.File("cache")));
        EXPECT_TRUE(QDir().mkpath(Home()));
        for (const QString& name : kOperatorFiles) {
            EXPECT_TRUE(test::WriteBytes(Home() + '/' + name, "the operator's " + name.toUtf8()));
        }
        EXPECT_TRUE(QDir::setCurrent(Home()));
        cameras_.frame = [] { return test::CutOut(640, 480, 3); };
        env_.printSetup = [this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir_.File("printed.pdf"));
            return true;
        };
        env_.recognizePage = [](const std::string&) { return std::string("text"); };
    }
    QString Home() const { return dir_.File("home"); }

    test::EnvGuard cache_{"XDG_CACHE_HOME"};
};

TEST_F(NoTempFolderTest, TheStartingFoldersFilesSurviveEveryCommand) {
    const QString noFolder = QStringLiteral("Create a temporary folder fails");
    dlg_ = StartWindow(QStringLiteral("Language/Current=EN"));
    ASSERT_TRUE(completed_) << shown_.join('\n').toStdString();
    EXPECT_EQ(shown_, QStringList{noFolder});
    EXPECT_EQ(QDir::currentPath(), Home());
    shown_.clear();

    for (const int command : {IDC_CAPTURE, IDC_CAPTURE_TO_PDF, IDC_PHOTOCOPY}) {
        EXPECT_TRUE(dlg_->OnCommand(command)) << command;
    }
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
    EXPECT_TRUE(test::ReadBytes(dir_.File("printed.pdf")).startsWith("%PDF-"));
    // Recognition needs a scratch file, and there is no folder of its own.
    const int index = dlg_->GetSettings().INDEX;
    EXPECT_TRUE(dlg_->OnCommand(IDC_RECOGNIZE_TEXT));
    EXPECT_EQ(shown_, QStringList{noFolder});
    EXPECT_EQ(dlg_->GetSettings().INDEX, index);

    EXPECT_EQ(QDir(Home()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"log.log", "tmp.bmp", "tmp.jpg"}));
    for (const QString& name : kOperatorFiles) {
        EXPECT_EQ(test::ReadBytes(Home() + '/' + name), "the operator's " + name.toUtf8());
    }
}

}  // namespace
}  // namespace orbisk
