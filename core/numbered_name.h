#pragma once

#include <QString>

#include <functional>
#include <utility>

namespace orbisk {

// A base name (folder and file name, no extension) as the numbering of taken
// names knows it: the name as it was given (by a naming rule, the operator, a
// barcode) and the number the numbering put after it, 1 for none. Only a
// number the numbering added is ever counted on, so a name keeps its meaning:
// "INV_1234" taken becomes "INV_1234_2", never "INV_1235" (another
// document's name); "Doc" taken becomes "Doc_2", and "Doc_2" taken in turn
// "Doc_3". The numbering hands the name on whole, root and number, to
// whoever names the file in the end.
class NumberedName {
  public:
    NumberedName() = default;
    // A name as given: whatever digits it ends in are its own. Implicit, so
    // that any text stands for the name it spells.
    NumberedName(QString name) : root_(std::move(name)) {}

    // The name the file takes: the root, or root + "_" + number.
    QString Text() const {
        return number_ > 1 ? root_ + QLatin1Char('_') + QString::number(number_) : root_;
    }
    bool IsEmpty() const { return root_.isEmpty(); }
    const QString& Root() const { return root_; }

    // The numbering's next name after this one.
    NumberedName Next() const { return NumberedName(root_, number_ + 1); }

  private:
    NumberedName(QString root, qint64 number) : root_(std::move(root)), number_(number) {}

    QString root_;
    qint64 number_ = 1;
};

// Whether a base name is taken. The default test looks for any entry named
// base + "." + something or base + "_" + digits + "." + something (the
// numbered pages of one capture).
using BaseNameTaken = std::function<bool(const QString& base)>;

// The numbering of names that are taken, the one rule for every file the
// program names: `base` when it is free, else the first free name the
// numbering goes on to from it (NextFreeName).
NumberedName AvoidNameCollision(const NumberedName& base, const BaseNameTaken& taken = {});

// The first free name after `base` in its numbering, for a name found taken
// (also after it was chosen): a name as given goes on with "_2", "_3", ...; a
// name the numbering made goes on from its number.
NumberedName NextFreeName(const NumberedName& base, const BaseNameTaken& taken = {});

}  // namespace orbisk
