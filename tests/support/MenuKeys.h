// MenuKeys.h -- checks on the keyboard access of a menu: every entry has one mnemonic, and
// no two entries of the menu share it. Header-only.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QSet>
#include <gtest/gtest.h>

/// The mnemonic letter of `text` (lower case), or a null QChar when it has none.
inline QChar MnemonicOf(const QString& text)
{
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (key.isEmpty())
        return QChar();
    return QChar(key[0].key()).toLower();
}

/// `top` is a menu bar entry: it and every entry of its menu have a mnemonic, unique within
/// the menu.
inline void MenuMnemonicsAreUnique(QAction* top)
{
    SCOPED_TRACE(top->text().toStdString());
    EXPECT_FALSE(MnemonicOf(top->text()).isNull());
    QSet<QChar> seen;
    for (QAction* entry : top->menu()->actions()) {
        if (entry->isSeparator())
            continue;
        const QChar m = MnemonicOf(entry->text());
        EXPECT_FALSE(m.isNull()) << entry->text().toStdString();
        EXPECT_FALSE(seen.contains(m)) << entry->text().toStdString();
        seen.insert(m);
    }
}
