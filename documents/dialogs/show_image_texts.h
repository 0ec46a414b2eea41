#pragma once

#include <QString>
#include <QStringList>

#include "platform/language_text.h"

namespace orbisk {

// The operator texts of the merge dialog.
struct ShowImageTexts {
    platform::LanguageText caption;
    platform::LanguageText print;
    platform::LanguageText leftRight;
    platform::LanguageText topBottom;
    platform::LanguageText twoImagesNeeded;
    platform::LanguageText swap;
    platform::LanguageText cancel;
    platform::LanguageText ok;
    // The captures that were not merged, which stay where they were saved;
    // their paths follow, one a line.
    platform::LanguageText keptImages;
    // The merged image is saved, but its sync failed; its path follows.
    platform::LanguageText notConfirmed;
    // The tile menu reads the same in every language.
    const char* removeFile;
    const char* openFile;
};

const ShowImageTexts& MergeDialogTexts();

// The kept-images text in the language, followed by `images`, one a line.
QString KeptImagesText(const QStringList& images, int language);

}  // namespace orbisk
