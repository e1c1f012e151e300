// The application's style: the toolkit's own, except for the standard
// pictures a first window asks for at once (the menu bar's extension button),
// which it reads from the toolkit's resources with their format named, when
// they are first drawn or measured. Asked
// by file name alone, the toolkit loads every image-format plugin it finds to
// learn which one reads a PNG, the largest part of a menu bar's making.
#pragma once

#include <QIcon>
#include <QProxyStyle>

namespace platform::ui {

class ApplicationStyle final : public QProxyStyle {
public:
    // Takes the style beneath.
    explicit ApplicationStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override;

private:
    mutable QIcon m_extension[3];  // horizontal, horizontal right to left, vertical
};

// Puts an ApplicationStyle over the application's style, once.
void InstallApplicationStyle();

// The name of the style a widget draws with (beneath any proxy, whose own
// name is empty): what the style factory makes the same style from.
QString StyleName(const QStyle* style);

}  // namespace platform::ui
