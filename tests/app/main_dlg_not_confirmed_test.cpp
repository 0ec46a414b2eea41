// Files the disk did not confirm: the folder's sync failed after the file
// took its name. What is there is saved and treated so (the strip, the
// collection, the settings), and the operator hears that it may not be
// safely stored; a sync the file system does not have is no news at all.

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>

#include <cerrno>
#include <string>

#include "core/command_ids.h"
#include "documents/dialogs/multi_page_dlg.h"
#include "tests/app/capture_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/file_system_stand_in.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"
#include "ui/image_tile.h"

namespace orbisk {
namespace {

using namespace ids::main_dlg;

const QString kNotConfirmed =
    "Saved, but the disk did not confirm that these files are safely stored (a power loss or "
    "removing the disk now may lose them):\n";

// What the folder's sync answers; whether that is worth a word.
struct SyncCase {
    const char* name;
    int error;
    bool told;
};

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

const SyncCase kSyncCases[] = {
    {"EIO", EIO, true},
    {"EROFS", EROFS, true},
    {"not_supported_ENOSYS", ENOSYS, false},
    {"not_supported_EINVAL", EINVAL, false},
    {"not_supported_EOPNOTSUPP", EOPNOTSUPP, false},
};

class NotConfirmedCaptureTest : public test::CaptureWindowTest,
                                public testing::WithParamInterface<SyncCase> {};

TEST_P(NotConfirmedCaptureTest, TheImageIsInTheStripAndToldAsNotConfirmed) {
    COrbiskDlg& dlg = Start(QStringLiteral("Language/Current=EN"));
    {
        const test::FileSystemStandIn standIn(test::FolderSyncsFailWith(GetParam().error));
        dlg.OnCommand(IDC_CAPTURE);
    }
    const QString image = SaveFolder() + "/IMG00000.jpg";
    EXPECT_EQ(Saved(), QStringList{"IMG00000.jpg"}) << "nothing stray";
    ASSERT_EQ(dlg.StripCount(), 1);
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), image);
    EXPECT_FALSE(dlg.Tiles()[0]->Picture().isNull());
    EXPECT_EQ(dlg.GetSettings().INDEX, 1);
    if (GetParam().told) {
        EXPECT_EQ(shown_, QStringList{kNotConfirmed + image});
        EXPECT_EQ(icons_, std::vector<QMessageBox::Icon>{QMessageBox::Warning});
    } else {
        EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Syncs, NotConfirmedCaptureTest, testing::ValuesIn(kSyncCases),
                         [](const auto& info) { return test::CaseName(info.param.name); });

struct CollectionCase {
    const char* name;
    int pdfOrTif;
    const char* document;
    const char* tool;
};

void PrintTo(const CollectionCase& c, std::ostream* os) { *os << c.name; }

class NotConfirmedCollectionTest : public test::CaptureWindowTest,
                                   public testing::WithParamInterface<CollectionCase> {};

// Every page and the document itself reach their names with the folder's
// sync failing: the pages go into the collection (no stray page file), and
// Combine writes one document, closes and is told as not confirmed; no
// failure, so no second try and no second document.
TEST_P(NotConfirmedCollectionTest, CombineWritesOneDocumentAndSaysItIsNotConfirmed) {
    const CollectionCase& c = GetParam();
    const test::FileSystemStandIn standIn(test::FolderSyncsFailWith(EIO));
    COrbiskDlg& dlg = Start(QStringLiteral("Language/Current=EN\nOTHER/SRC=FALSE\n"
                                           "IMAGE/PDFORTIF=%1")
                                .arg(c.pdfOrTif));
    dlg.OnCommand(IDC_CAPTURE);
    dlg.OnCommand(IDC_CAPTURE);
    CMultiPageDlg* collection = dlg.PageDlg();
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->Pages().Count(), 2);
    EXPECT_EQ(Saved().size(), 2);
    ASSERT_EQ(shown_.size(), 2);
    EXPECT_TRUE(shown_[0].startsWith(kNotConfirmed + SaveFolder() + "/Tmp"))
        << shown_[0].toStdString();
    QStringList told;
    collection->SetMessageSink([&told](const QString& text) { told.append(text); });

    collection->Button(ids::page_dlg::IDC_COMBINE)->click();
    ASSERT_TRUE(test::WaitUntil([&] { return dlg.PageDlg() == nullptr; }));

    const QString document = SaveFolder() + '/' + c.document;
    EXPECT_EQ(told, QStringList{"The pages were combined into " + document +
                                ", but the disk did not confirm that it is safely stored (a "
                                "power loss or removing the disk now may lose it)."});
    EXPECT_EQ(Saved(), QStringList{c.document});
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), document);
    EXPECT_EQ(test::RunOutsideTool(c.tool, {document}).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Collections, NotConfirmedCollectionTest,
                         testing::Values(CollectionCase{"pdf", int(CollectionMode::OnePdf),
                                                        "IMG00000.pdf", "pdfinfo"},
                                         CollectionCase{"tif", int(CollectionMode::MultiPageTif),
                                                        "IMG00000.tif", "tiffinfo"}),
                         [](const auto& info) { return test::CaseName(info.param.name); });

class NotConfirmedSettingsTest : public test::CaptureWindowTest,
                                 public testing::WithParamInterface<SyncCase> {};

// The settings written at exit are in Sys.ini: never told as lost.
TEST_P(NotConfirmedSettingsTest, AtExitTheSettingsAreSavedAndToldAsNotConfirmed) {
    COrbiskDlg& dlg = Start(QStringLiteral("Language/Current=EN\nIMAGE/INDEX=7"));
    dlg.OnCommand(IDC_CAPTURE);
    ASSERT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
    {
        const test::FileSystemStandIn standIn(test::FolderSyncsFailWith(GetParam().error));
        dlg.OnCommand(IDC_EXIT);
        dlg.DestroyWindow();
    }
    EXPECT_EQ(test::StoredSettings(SettingsPath()).INDEX, 8);
    if (GetParam().told) {
        EXPECT_EQ(shown_, QStringList{"The settings were saved, but the disk did not confirm that "
                                      "they are safely stored (a power loss or removing the disk "
                                      "now may lose them):\n" +
                                      SettingsPath()});
    } else {
        EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Syncs, NotConfirmedSettingsTest, testing::ValuesIn(kSyncCases),
                         [](const auto& info) { return test::CaseName(info.param.name); });

}  // namespace
}  // namespace orbisk
