// Images and string-resource texts of CHtmlDrawer: which source an image tag
// names, its size, effects and animation, and its place on the line.
#include "htmltip/HtmlDrawer.h"

#include "htmltip/HtmlMath.h"
#include "htmltip/ImageEffects.h"
#include "htmltip/MarkupHandleTable.h"
#include "htmltip/MarkupScanner.h"

#include <algorithm>

using namespace htmltip;

// Attributes read from one image tag. Zero ids, a zero handle and empty names mean the source was
// not given, which decides the source chosen in HandleImage.
struct CHtmlDrawer::ImageTag {
    int index = 0;
    UINT idres = 0;
    UINT iddll = 0;
    std::uint32_t handle = 0;
    CString file;
    CString srcdll;
    bool useMask = false;
    COLORREF mask = 0;
    std::u16string style;
    std::u16string hotStyle;
    bool hotStyleGiven = false;
    int cx = 0;
    int cy = 0;
    std::u16string width;
    std::u16string height;
    int speed = 0;
};

namespace {

// Resource ids and handle numbers are plain numbers, not sizes.
UINT ReadId(std::u16string_view value) { return ParseUnsignedNumber(value); }

}  // namespace

// Reads the tag's attributes, loads the image from the first source given, then works out its
// cell, effects and size before placing it on the line. Any failure along the way leaves the image
// out, and it takes no room.
void CHtmlDrawer::HandleImage(TagKind kind, std::u16string_view parameters)
{
    // Sizes in the attributes are read against the current font and device.
    PassUnits units(*this);
    ImageTag tag;
    MarkupAttributeReader reader(parameters);
    MarkupAttribute attribute;
    // Unknown attributes are skipped, and a repeated attribute overwrites the earlier value.
    while (reader.Next(attribute)) {
        const std::u16string& name = attribute.name;
        const std::u16string& value = attribute.value;
        if (name == u"index") {
            // Index, cx, cy and speed are read as sizes against the current units; an unreadable
            // value keeps the old one.
            tag.index = ParseSizeValue(value, tag.index, false, units);
        } else if (name == u"idres") {
            tag.idres = ReadId(value);
        } else if (name == u"iddll") {
            tag.iddll = ReadId(value);
        } else if (name == u"handle") {
            tag.handle = ReadId(value);
        } else if (name == u"file") {
            tag.file = CString(value);
        } else if (name == u"srcdll") {
            tag.srcdll = CString(value);
        } else if (name == u"mask") {
            // A transparent colour is a key into the image, not a shown colour.
            tag.useMask = true;
            // An unreadable mask still turns masking on, with 0 as the fallback colour.
            tag.mask = ParseColorValue(value, 0, m_vocabulary);
        } else if (name == u"style") {
            tag.style = value;
        } else if (name == u"hotstyle") {
            tag.hotStyle = value;
            // This is tracked apart from the text so that an empty hotstyle still replaces the
            // style on hover.
            tag.hotStyleGiven = true;
        } else if (name == u"cx") {
            tag.cx = ParseSizeValue(value, tag.cx, false, units);
        } else if (name == u"cy") {
            tag.cy = ParseSizeValue(value, tag.cy, false, units);
        } else if (name == u"width") {
            tag.width = value;
        } else if (name == u"height") {
            tag.height = value;
        } else if (name == u"speed") {
            tag.speed = ParseSizeValue(value, tag.speed, false, units);
        }
    }

    // The first source given is the one used.
    const MarkupImageKind imageKind = kind == TagKind::Icon ? MarkupImageKind::Icon : MarkupImageKind::Bitmap;
    // Icons are loaded at the tag's cx by cy, and bitmaps at their own size.
    const auto load = [&](HMODULE module, UINT id) -> std::shared_ptr<IMarkupImage> {
        return imageKind == MarkupImageKind::Icon ? m_resources->LoadIcon(module, id, tag.cx, tag.cy)
                                                  : m_resources->LoadBitmap(module, id);
    };
    std::shared_ptr<IMarkupImage> image;
    // Resources and files are read anew each time: a pass that read one is not kept.
    if (m_recording && (tag.idres != 0 || !tag.file.IsEmpty() || tag.iddll != 0)) m_recording->keepable = false;
    // The sources are tried in the order idres, file, iddll, handle. For example, a tag with both
    // idres and handle loads only the resource, and the handle is never looked up.
    if (tag.idres != 0) {
        image = load(HMODULE(), tag.idres);
    } else if (!tag.file.IsEmpty()) {
        image = imageKind == MarkupImageKind::Icon ? m_resources->LoadIconFile(tag.file, tag.cx, tag.cy)
                                                   : m_resources->LoadBitmapFile(tag.file);
    } else if (tag.iddll != 0) {
        if (!tag.srcdll.IsEmpty()) {
            // A srcdll must pass the program-folder check; it is loaded only for this read and
            // freed right after.
            const HMODULE module = LoadCheckedModule(tag.srcdll, 0);
            if (module) {
                image = load(module, tag.iddll);
                m_resources->FreeModule(module);
            }
        } else if (m_module) {
            // Without srcdll the drawer's resource module is used; without either there is no
            // image.
            image = load(m_module, tag.iddll);
        }
    } else if (tag.handle != 0) {
        // Only what the program registered; the number is never an address.
        image = MarkupHandleTable::Instance().Find(tag.handle, imageKind);
        // The lookup's outcome is recorded so that a kept measure pass can be checked against the
        // handle table later; unlike resources, it does not stop the pass from being kept.
        if (m_recording)
            m_recording->handles.push_back(
                MeasureMemo::HandleAnswer{tag.handle, imageKind, static_cast<bool>(image), image ? image->GetSize() : SIZE{}});
    }

    MarkupImageDraw draw;
    draw.kind = imageKind;
    draw.useMask = tag.useMask;
    draw.maskColor = tag.mask;
    SIZE own{};
    // With an explicit image source, the tag's own cx and cy cut the cells; without one, the
    // drawer's image list is used.
    if (kind == TagKind::ImageList && image) {
        // A horizontal strip of cells; with a speed the cells are animation frames.
        if (tag.cx <= 0 || tag.cy <= 0) return;
        const SIZE strip = image->GetSize();
        // Cells are counted over the whole grid. For example, a 64 by 32 strip with 16 by 16 cells
        // has 4 times 2 = 8 cells.
        const int count = (strip.cx / tag.cx) * (strip.cy / tag.cy);
        if (count <= 0) return;
        int frame = tag.index;
        if (tag.speed > 0) {
            // Only the measure pass adds animation records; the draw pass finds them again in the
            // same order through m_animationCounter.
            if (m_measure) {
                AnimationRecord animation;
                // A start index out of range starts the animation at frame 0.
                animation.frame = tag.index >= 0 && tag.index < count ? tag.index : 0;
                animation.frameCount = count;
                animation.ticksPerFrame = tag.speed;
                m_animations.push_back(animation);
            }
            const std::size_t slot = m_animationCounter++;
            // The frame advanced by OnTimer is used only if the slot exists and still has the same
            // cell count; otherwise the tag's index stands.
            if (slot < m_animations.size() && m_animations[slot].frameCount == count) frame = m_animations[slot].frame;
        }
        // An index outside the cells draws nothing.
        if (frame < 0 || frame >= count) return;
        draw.cellIndex = frame;
        draw.cellSize = SIZE{tag.cx, tag.cy};
        own = draw.cellSize;
    } else if (kind == TagKind::ImageList) {
        // Without a list, or with an index outside it, the tag is left out.
        if (!m_imageList.strip || tag.index < 0 || tag.index >= m_imageList.count) return;
        image = m_imageList.strip;
        // Image-list cells are drawn as icons and always masked with the list's colour, whatever
        // mask the tag gave.
        draw.kind = MarkupImageKind::Icon;
        draw.cellIndex = tag.index;
        draw.cellSize = m_imageList.cell;
        draw.useMask = true;
        draw.maskColor = m_imageList.mask;
        own = m_imageList.cell;
    } else {
        if (!image) return;
        own = image->GetSize();
    }
    // A missing or empty image takes no room.
    if (own.cx <= 0 || own.cy <= 0) return;
    // The draw keeps a raw pointer, and image holds the object alive until this function returns,
    // after PlaceImage has used it.
    draw.image = image.get();

    // Hot styles apply only inside the hovered link; m_link is -1 outside links.
    const bool hovered = m_link >= 0 && m_link == m_hoveredLink;
    const std::u16string& letters = hovered && tag.hotStyleGiven ? tag.hotStyle : tag.style;
    // Unknown letters are ignored, and repeating a letter changes nothing, since the effects are
    // bit flags.
    for (const char16_t letter : letters) {
        switch (letter) {
        case u'g':
            draw.effects |= IMAGE_EFFECT_GRAYSCALE;
            break;
        case u'd':
            draw.effects |= IMAGE_EFFECT_DARKEN;
            break;
        case u'l':
            draw.effects |= IMAGE_EFFECT_LIGHTEN;
            break;
        case u's':
            // With both offsets zero, the shadow letter has no effect.
            if (m_shadow.offsetX != 0 || m_shadow.offsetY != 0) {
                draw.effects |= m_shadow.gradient ? IMAGE_EFFECT_SOFT_SHADOW : IMAGE_EFFECT_SHADOW;
            }
            break;
        default:
            break;
        }
    }
    draw.shadow = (draw.effects & (IMAGE_EFFECT_SHADOW | IMAGE_EFFECT_SOFT_SHADOW)) != 0;
    draw.shadowDx = m_shadow.offsetX;
    draw.shadowDy = m_shadow.offsetY;
    draw.blurX = m_shadow.blurX;
    draw.blurY = m_shadow.blurY;
    // Darkness becomes a grey: 0 gives white (255), 50 gives about half, and 100 gives black.
    // Negative darkness counts as 0.
    const int grey = std::clamp(htmltip::MulDiv(255, 100 - std::max(m_shadow.darkness, 0), 100), 0, 255);
    draw.shadowColor = RGB(grey, grey, grey);

    // The width and height attributes scale the drawn image; missing or unreadable values keep its
    // own size, and a zero or negative result leaves it out.
    const int width = ParseSizeValue(tag.width, own.cx, false, units);
    const int height = ParseSizeValue(tag.height, own.cy, false, units);
    if (width <= 0 || height <= 0) return;
    // The shadow falls inside the image's room, not over its neighbours.
    const SIZE space{AddCoord(width, draw.shadow ? std::max(m_shadow.offsetX, 0) : 0),
                     AddCoord(height, draw.shadow ? std::max(m_shadow.offsetY, 0) : 0)};
    // This rect holds only the size; PlaceImage moves it to the pen position.
    draw.rect = RECT{0, 0, width, height};
    PlaceImage(draw, space);
}

void CHtmlDrawer::PlaceImage(const MarkupImageDraw& draw, SIZE space)
{
    // An image that no longer fits wraps to a new line, but not at the start of a line, so an
    // image wider than the area still gets a line of its own.
    if (Wrapping() && LineUsed() > 0 && space.cx > m_area.Width() - LineUsed()) NewLine(1, true);
    MarkContent();
    if (m_measure) {
        // In the measure pass the image's full height counts as ascent, so the image raises the
        // line above the baseline.
        m_line.ascent = std::max<int>(m_line.ascent, space.cy);
        m_x = AddCoord(m_x, space.cx);
        m_line.width = std::max(m_line.width, LineUsed());
        return;
    }
    MarkupImageDraw placed = draw;
    // The draw pass gives the full height as ascent too, matching what the measure pass recorded.
    const int y = PlaceVertically(space.cy, space.cy);
    // The drawn rect is the image size alone; the shadow room lies to its right and below it.
    placed.rect = RECT{m_x, y, AddCoord(m_x, draw.rect.right), AddCoord(y, draw.rect.bottom)};
    m_canvas->DrawImage(placed);
    AddArea(placed.rect);
    // The pen moves by the space including the shadow, as in the measure pass.
    m_x = AddCoord(m_x, space.cx);
}

void CHtmlDrawer::HandleString(std::u16string_view parameters)
{
    UINT idres = 0;
    UINT iddll = 0;
    CString srcdll;
    MarkupAttributeReader reader(parameters);
    MarkupAttribute attribute;
    while (reader.Next(attribute)) {
        if (attribute.name == u"idres") {
            idres = ReadId(attribute.value);
        } else if (attribute.name == u"iddll") {
            iddll = ReadId(attribute.value);
        } else if (attribute.name == u"srcdll") {
            srcdll = CString(attribute.value);
        }
    }
    CString text;
    // Any resource text makes the measure pass unkept, since resources are read anew on each pass.
    if (m_recording && (idres != 0 || iddll != 0)) m_recording->keepable = false;
    if (idres != 0) {
        // idres reads the program's own resources and wins over iddll.
        text = m_resources->LoadString(HMODULE(), idres);
    } else if (iddll != 0) {
        if (!srcdll.IsEmpty()) {
            // A srcdll is checked, loaded as data for this read, and freed.
            const HMODULE module = LoadCheckedModule(srcdll, kLoadModuleAsData);
            if (module) {
                text = m_resources->LoadString(module, iddll);
                m_resources->FreeModule(module);
            }
        } else {
            // Without srcdll the drawer's module is used; LoadModuleString gives empty text when
            // there is none.
            text = LoadModuleString(m_module, iddll);
        }
    }
    // Plain text: a "<" in it is shown, not read as a tag.
    if (!text.IsEmpty()) OutputRun(Transform(text.view()));
}

std::shared_ptr<IMarkupImage> CHtmlDrawer::LoadBackgroundImage(std::u16string_view text)
{
    // Texts shorter than six characters are refused before parsing; the form is key:value with the
    // key idres, iddll or file.
    if (text.size() < 6) return nullptr;
    // The split is at the first colon, so a file path with colons of its own stays whole in the
    // value.
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos) return nullptr;
    const std::u16string_view key = text.substr(0, colon);
    const std::u16string_view value = text.substr(colon + 1);
    if (key == u"idres") return m_resources->LoadBitmap(HMODULE(), ReadId(value));
    // iddll needs the drawer's resource module, since this form has no srcdll.
    if (key == u"iddll") return m_module ? m_resources->LoadBitmap(m_module, ReadId(value)) : nullptr;
    if (key == u"file") return m_resources->LoadBitmapFile(CString(value));
    return nullptr;
}
