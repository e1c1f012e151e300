#include "platform/ui/ApplicationStyle.h"

#include <QApplication>
#include <QImageReader>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>

namespace platform::ui {

namespace {

struct ExtensionPictures {
    const char* stem;
    int sides[3];
};

// The toolkit's own pictures of the extension buttons, one per size.
constexpr ExtensionPictures kExtensions[3] = {
    {"toolbar-ext-h-", {8, 16, 32}},
    {"toolbar-ext-h-rtl-", {8, 16, 32}},
    {"toolbar-ext-v-", {5, 10, 20}},
};

QIcon ReadPictures(const ExtensionPictures& pictures)
{
    QIcon icon;
    for (int side : pictures.sides) {
        QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1%2.png")
                                .arg(QLatin1String(pictures.stem))
                                .arg(side),
                            "png");
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        if (picture.isNull()) return QIcon();
        icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

}  // namespace

ApplicationStyle::ApplicationStyle(QStyle* base) : QProxyStyle(base) {}

QIcon ApplicationStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    int kind = -1;
    if (which == SP_ToolBarHorizontalExtensionButton) {
        const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
        kind = direction == Qt::RightToLeft ? 1 : 0;
    } else if (which == SP_ToolBarVerticalExtensionButton) {
        kind = 2;
    }
    if (kind < 0) return QProxyStyle::standardIcon(which, option, widget);
    QIcon& icon = m_extension[kind];
    if (icon.isNull()) icon = ReadPictures(kExtensions[kind]);
    // A toolkit without those pictures: its own way.
    return icon.isNull() ? QProxyStyle::standardIcon(which, option, widget) : icon;
}

void InstallApplicationStyle()
{
    QStyle* current = QApplication::style();
    if (!current || dynamic_cast<ApplicationStyle*>(current)) return;
    QStyle* base = QStyleFactory::create(current->name());
    if (!base) return;
    QApplication::setStyle(new ApplicationStyle(base));
}

QString StyleName(const QStyle* style)
{
    while (const auto* proxy = qobject_cast<const QProxyStyle*>(style)) {
        if (!proxy->name().isEmpty()) break;
        style = proxy->baseStyle();
    }
    return style ? style->name() : QString();
}

}  // namespace platform::ui
