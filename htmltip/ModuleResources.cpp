/*
 * Gives the markup its modules and strings through the system loader and the platform's resource
 * tables; the four image loaders always return null.
 */
#include "htmltip/ModuleResources.h"

#include "platform/core/Module.h"
#include "platform/core/ResourceModule.h"

namespace htmltip {

HMODULE ModuleResources::LoadModule(const CString& fileName, DWORD flags)
{
    // The caller's flags pass straight through, and the reserved file handle is left null.
    return LoadLibraryExW(fileName.GetString(), HANDLE(), flags);
}

void ModuleResources::FreeModule(HMODULE module) { FreeLibrary(module); }

CString ModuleResources::LoadString(HMODULE module, UINT id)
{
    const std::shared_ptr<const platform::ResourceModule> resources = platform::GetModuleResources(module);
    // A module without resources, or an id with no string, yields an empty text.
    if (!resources) return CString();
    const std::optional<std::u16string_view> text = resources->String(id);
    return text ? CString(*text) : CString();
}

std::shared_ptr<IMarkupImage> ModuleResources::LoadBitmap(HMODULE, UINT) { return nullptr; }

std::shared_ptr<IMarkupImage> ModuleResources::LoadBitmapFile(const CString&) { return nullptr; }

std::shared_ptr<IMarkupImage> ModuleResources::LoadIcon(HMODULE, UINT, int, int) { return nullptr; }

std::shared_ptr<IMarkupImage> ModuleResources::LoadIconFile(const CString&, int, int) { return nullptr; }

}  // namespace htmltip
