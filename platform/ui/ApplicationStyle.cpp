#include "platform/ui/ApplicationStyle.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>

#include <memory>
#include <optional>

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

QString PicturePath(const ExtensionPictures& pictures, int side)
{
    return QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1%2.png")
        .arg(QLatin1String(pictures.stem))
        .arg(side);
}

QIcon ReadPictures(const ExtensionPictures& pictures)
{
    QIcon icon;
    for (int side : pictures.sides) {
        QImageReader reader(PicturePath(pictures, side), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        if (picture.isNull()) return QIcon();
        icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

// The pictures read when first drawn or measured: every menu bar makes its
// extension button with them, and it shows only on a window too narrow for
// its menus. Copies share what was read.
class ExtensionIconEngine final : public QIconEngine {
public:
    explicit ExtensionIconEngine(const ExtensionPictures& pictures)
        : m_pictures(pictures), m_read(std::make_shared<std::optional<QIcon>>())
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Icon().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    // Known to be there before the engine was made: asking reads nothing.
    bool isNull() override { return *m_read && (*m_read)->isNull(); }
    QString key() const override { return QStringLiteral("ExtensionIconEngine"); }
    QIconEngine* clone() const override { return new ExtensionIconEngine(*this); }

private:
    const QIcon& Icon()
    {
        if (!*m_read) *m_read = ReadPictures(m_pictures);
        return **m_read;
    }

    const ExtensionPictures& m_pictures;
    std::shared_ptr<std::optional<QIcon>> m_read;
};

// The pictures are there to be read (a look in the toolkit's resource tree,
// nothing decoded).
bool PicturesThere(const ExtensionPictures& pictures)
{
    for (int side : pictures.sides)
        if (!QFile::exists(PicturePath(pictures, side))) return false;
    return true;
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
    if (icon.isNull() && PicturesThere(kExtensions[kind])) icon = QIcon(new ExtensionIconEngine(kExtensions[kind]));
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
