/*
 * Loads the resource module, makes it the current resource handle and restores the previous handle
 * on release. It also reads the two parameter definition tables from that module on first request,
 * under one mutex.
 */
#include "manager/app/ManagerResources.h"

#include "platform/core/Module.h"
#include "platform/core/ResourceModule.h"

const char16_t kResourceModuleMissingText[] =
    u"Failed to load resource.dll. This application has failed to start.\n"
    u"Re-installing the application may fix this problem.";

bool CManagerResources::LoadModule(const char16_t* name)
{
    // A second call keeps the first module and ignores name.
    if (m_module != nullptr) return true;
    const HMODULE module = LoadLibraryW(name);
    if (module == nullptr) return false;
    m_module = module;
    m_previous = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
    return true;
}

bool CManagerResources::LoadTable(int number) const
{
    // A table is loaded at most once. A failed attempt is remembered in m_tried, so later requests
    // do not retry it.
    if (!m_tables[number] && !m_tried[number] && m_module != nullptr) {
        m_tried[number] = true;
        // From this module, whichever module is current when it is asked for.
        LoadParamDefTable(m_tables[number], number, m_module);
    }
    return m_tables[number] != nullptr;
}

bool CManagerResources::LoadParamDefTables()
{
    std::lock_guard lock(m_tablesLock);
    bool ok = true;
    for (int number = 0; number < 2; ++number) {
        // An explicit load looks again for a table missing before.
        m_tried[number] = false;
        // LoadTable is called before the "&& ok", so table 1 is still tried after table 0 fails.
        ok = LoadTable(number) && ok;
    }
    return ok;
}

const ParamDefTable* CManagerResources::Table(int number) const
{
    // Numbers other than 0 and 1 return null without taking the lock.
    if (number < 0 || number > 1) return nullptr;
    std::lock_guard lock(m_tablesLock);
    LoadTable(number);
    return m_tables[number].get();
}

void CManagerResources::Release()
{
    {
        std::lock_guard lock(m_tablesLock);
        // The tables are freed under the lock before the module they were read from.
        FreeParamDefTable(m_tables[0]);
        FreeParamDefTable(m_tables[1]);
        m_tried[0] = m_tried[1] = false;
    }
    if (m_module == nullptr) return;
    // The previous handle is restored only while this module is still current, so a handle set
    // since then is kept.
    if (AfxGetResourceHandle() == m_module) AfxSetResourceHandle(m_previous);
    FreeLibrary(m_module);
    m_module = nullptr;
    m_previous = nullptr;
}
