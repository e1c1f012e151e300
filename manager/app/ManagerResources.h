// What the manager loads first and frees last: its resource module (every
// string, table, dialog and menu id is looked up there) and the two
// parameter definition tables read from it. Freed in the order the program
// ends: table 0, table 1, then the module.
#pragma once

#include "manager/core/ParamDef.h"
#include "platform/core/WinTypes.h"

#include <mutex>

inline constexpr char16_t kManagerResourceModule[] = u"resource.dll";

class CManagerResources {
public:
    CManagerResources() = default;
    ~CManagerResources() { Release(); }
    CManagerResources(const CManagerResources&) = delete;
    CManagerResources& operator=(const CManagerResources&) = delete;

    // Loads the module and makes it the current resource module. False when
    // it is missing: nothing can be shown in the user's language, so the
    // application tells it in the fixed English kResourceModuleMissingText
    // and ends.
    bool LoadModule(const char16_t* name = kManagerResourceModule);
    bool IsLoaded() const { return m_module != nullptr; }

    // Loads table 0 and table 1 now; false when either is missing.
    bool LoadParamDefTables();
    // Table 0, or 1 (pulse-train models), read from this module when first
    // asked for (a start that opens no controller window never needs them);
    // null without the module or when the table is missing. Any thread may ask.
    const ParamDefTable* Table(int number) const;

    // Frees the tables and the module and puts the program's own resources
    // back as current; nothing for what is not loaded.
    void Release();

private:
    // Under m_tablesLock.
    bool LoadTable(int number) const;

    HMODULE m_module = nullptr;
    HMODULE m_previous = nullptr;
    mutable std::mutex m_tablesLock;
    mutable ParamDefTableSlot m_tables[2];
    // A table tried once and missing is not looked for again.
    mutable bool m_tried[2] = {false, false};
};

// The message the application shows when the resource module is missing.
extern const char16_t kResourceModuleMissingText[];
