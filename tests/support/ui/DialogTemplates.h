// Dialog templates made in memory, for tests that put controls on a dialog of
// their own instead of one from a resource module:
//
//   #include "tests/support/ui/DialogTemplates.h"
//
//   CDialog host;
//   host.CreateIndirect(uitest::TemplateBuilder(200, 80, WS_POPUP | WS_CAPTION)
//                           .Extended()
//                           .Font()
//                           .Item(u"Edit", kEditId, WS_BORDER | WS_TABSTOP, 5, 5, 80, 12)
//                           .Item(u"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 50, 50, 14, u"OK"));
//
// Every item is a visible child (WS_CHILD | WS_VISIBLE are added); the rest of
// its style, tab stop included, is the caller's.
#pragma once

#include "platform/ui/ResourceTemplates.h"
#include "platform/ui/WindowApi.h"

#include <string>
#include <utility>

namespace uitest {

class TemplateBuilder {
public:
    // A dialog of cx by cy dialog units with that style, at 0, 0, no caption,
    // no font (the system font) and no items.
    TemplateBuilder(short cx, short cy, DWORD style)
    {
        m_template.style = style;
        m_template.cx = cx;
        m_template.cy = cy;
    }

    // The extended form, as DIALOGEX writes it.
    TemplateBuilder& Extended()
    {
        m_template.extended = true;
        return *this;
    }
    TemplateBuilder& At(short x, short y)
    {
        m_template.x = x;
        m_template.y = y;
        return *this;
    }
    TemplateBuilder& Caption(std::u16string caption)
    {
        m_template.caption = std::move(caption);
        return *this;
    }
    // The dialog font, with DS_SETFONT in the style as a template carrying a
    // font has it.
    TemplateBuilder& Font(WORD pointSize = 9, std::u16string faceName = u"MS Shell Dlg")
    {
        m_template.style |= DS_SETFONT;
        m_template.hasFont = true;
        m_template.pointSize = pointSize;
        m_template.faceName = std::move(faceName);
        return *this;
    }
    // A control of that window class; without a text its caption is absent,
    // which is not the same record as an empty one.
    TemplateBuilder& Item(std::u16string className, int id, DWORD style, short x, short y, short cx, short cy,
                          const char16_t* text = nullptr)
    {
        platform::DialogItemTemplate item;
        item.className = std::move(className);
        item.id = id;
        item.style = WS_CHILD | WS_VISIBLE | style;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        if (text) item.text = platform::TemplateName::Text(text);
        m_template.items.push_back(std::move(item));
        return *this;
    }

    operator platform::DialogTemplate() const { return m_template; }

private:
    platform::DialogTemplate m_template;
};

}  // namespace uitest
