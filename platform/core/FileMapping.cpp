/*
 * Emulates the Windows shared-memory calls with memfd descriptors and files in the object folder.
 * CreateFileMappingW checks the protection and size. It then either builds a private MappingObject
 * over an anonymous memfd, or calls FindOrMakeMapping, which under the name lock reuses a
 * registered MappingObject with the same key or makes one that joins the block's file. The object
 * is wrapped in a kernel handle. MapViewOfFile maps its descriptor and records each address in a
 * process-wide view table that holds a shared_ptr to the object, and UnmapViewOfFile drops that
 * entry and unmaps.
 */
#include "platform/core/FileMapping.h"

#include "platform/core/ObjectFolder.h"
#include "platform/core/Synchronization.h"

#include <cerrno>
#include <map>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Far above any block the system uses; a wrong size gives a clear error.
constexpr ULONGLONG kMaxMappingBytes = ULONGLONG{1} << 30;
// Windows' allocation granularity: view offsets are multiples of it.
constexpr ULONGLONG kViewAlignment = 65536;

// A mapping block: an empty name means a private memfd block made by MakePrivate, any other name a
// shared file joined by Join, and Descriptor picks between the two.
class MappingObject : public KernelObject {
public:
    MappingObject(std::u16string name, bool writable) : m_name(std::move(name)), m_writable(writable) {}

    // A private block only closes its memfd. A named one unregisters itself and leaves the users
    // under the name lock, the same lock FindOrMakeMapping holds while it looks names up and
    // registers new ones.
    ~MappingObject() override
    {
        if (m_name.empty()) {
            if (m_privateFd >= 0) ::close(m_privateFd);
            return;
        }
        std::lock_guard<std::recursive_mutex> names(NameLock());
        UnregisterNamedObject(m_name, this);
        Leave();
    }

    // ftruncate on a fresh memfd extends it with zero bytes, so the block starts all zero. On
    // failure the descriptor is closed and m_privateFd stays -1.
    DWORD MakePrivate(ULONGLONG size)
    {
        const int fd = ::memfd_create("qv-mapping", MFD_CLOEXEC);
        if (fd < 0) return ErrorFromErrno(errno);
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            const DWORD error = ErrorFromErrno(errno);
            ::close(fd);
            return error;
        }
        m_privateFd = fd;
        m_size = size;
        return ERROR_SUCCESS;
    }

    // Joins the block's users, making the block when it has none.
    DWORD Join(ULONGLONG size, bool& existed)
    {
        std::string folder;
        std::string encoded;
        DWORD error = detail::GetObjectFolder(folder);
        if (error != ERROR_SUCCESS) return error;
        if (!detail::EncodeObjectName(m_name, encoded)) return ERROR_FILENAME_EXCED_RANGE;
        m_folder = folder;
        m_path = folder + "/shm-" + encoded;

        // Open, join and the first user's reset all happen while the folder guard is held, the
        // same guard Leave holds while it decides whether to remove the file.
        detail::FolderGuard guard(folder);
        if (guard.Error() != ERROR_SUCCESS) return guard.Error();
        error = m_file.Open(m_path, true);
        if (error != ERROR_SUCCESS) return error;
        bool first = false;
        error = detail::JoinUsers(m_file, first);
        if (error != ERROR_SUCCESS) return error;
        // Set before the resize so that, if the resize fails and the object is dropped, the
        // destructor's Leave still gives up this user.
        m_joined = true;
        // Truncating to 0 and then to size zeroes the whole file; for example, a 4096-byte block
        // left by dead users becomes 4096 zero bytes.
        if (first) {
            // Whatever users that died left behind is dropped here.
            if (::ftruncate(m_file.Descriptor(), 0) != 0 ||
                ::ftruncate(m_file.Descriptor(), static_cast<off_t>(size)) != 0) {
                return ErrorFromErrno(errno);
            }
            m_size = size;
            existed = false;
            return ERROR_SUCCESS;
        }
        // An existing block keeps its own size, read from the file: a caller asking for more is
        // refused, while one asking for less gets the larger block.
        struct stat st {};
        if (::fstat(m_file.Descriptor(), &st) != 0) return ErrorFromErrno(errno);
        m_size = static_cast<ULONGLONG>(st.st_size);
        if (m_size < size) return ERROR_INVALID_PARAMETER;
        existed = true;
        return ERROR_SUCCESS;
    }

    // Views map this descriptor: the memfd for a private block, the shared file for a named one.
    int Descriptor() const { return m_name.empty() ? m_privateFd : m_file.Descriptor(); }
    ULONGLONG Size() const { return m_size; }
    bool Writable() const { return m_writable; }

private:
    // Only the user whose leave empties the count removes the file. If the folder guard cannot be
    // taken, the file is only closed and is kept.
    void Leave()
    {
        if (m_joined) {
            detail::FolderGuard guard(m_folder);
            if (guard.Error() == ERROR_SUCCESS && detail::LeaveUsersIsLast(m_file)) RemoveFile();
        }
        m_file.Close();
        m_joined = false;
    }

    void RemoveFile()
    {
        ::unlink(m_path.c_str());
        m_file.Close();
        m_joined = false;
    }

    const std::u16string m_name;
    const bool m_writable;
    std::string m_folder;
    std::string m_path;
    detail::LockFile m_file;
    int m_privateFd = -1;
    bool m_joined = false;
    ULONGLONG m_size = 0;
};

// One mapped address: the block it keeps alive and the length munmap needs.
struct View {
    std::shared_ptr<MappingObject> mapping;
    std::size_t length = 0;
};

struct ViewTable {
    std::mutex lock;
    std::map<const void*, View> views;
};

// Allocated once and never freed, so the table is still usable while static objects are being
// destroyed.
ViewTable& Views()
{
    static auto* table = new ViewTable;
    return *table;
}

// Strips the shared prefix found by IsSharedName, so both spellings of a name give one key.
std::u16string MappingKey(const char16_t* name)
{
    std::u16string key(name);
    if (IsSharedName(key)) key.erase(0, kSharedNamePrefix.size());
    return key;
}

HANDLE FindOrMakeMapping(LPCWSTR name, ULONGLONG size, bool writable, DWORD access)
{
    const std::u16string key = MappingKey(name);
    // The key is checked, not the given name, so the limit applies after the prefix is gone.
    if (key.empty() || key.size() > MAX_PATH) {
        SetLastError(key.empty() ? ERROR_INVALID_PARAMETER : ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    std::shared_ptr<KernelObject> found;  // released after the name lock
    std::shared_ptr<MappingObject> mapping;
    // Stays true for an object already registered here; Join sets it false only when this process
    // is the block's first user.
    bool existed = true;
    {
        std::lock_guard<std::recursive_mutex> names(NameLock());
        found = FindNamedObject(key);
        // An object already open in this process is shared whatever protection is asked now; its
        // Writable stays the one it was made with.
        if (found) {
            mapping = std::dynamic_pointer_cast<MappingObject>(found);
            if (!mapping) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            if (mapping->Size() < size) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
        } else {
            mapping = std::make_shared<MappingObject>(key, writable);
            const DWORD error = mapping->Join(size, existed);
            if (error != ERROR_SUCCESS) {
                SetLastError(error);
                return nullptr;
            }
            // Registered only after a successful Join, so a half-made object is never found by
            // name.
            RegisterNamedObject(key, mapping);
        }
    }
    const HANDLE handle = AddKernelObject(mapping, access);
    // On success the last error tells whether the block already existed, in this process or in
    // another.
    if (handle) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

}  // namespace
}  // namespace platform

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES /*attributes*/, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name)
{
    using platform::MappingObject;
    // Only blocks backed by no file are supported, so any real file handle is refused.
    if (file != INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // SEC_COMMIT is masked off before the check, so PAGE_READWRITE | SEC_COMMIT passes while any
    // other extra bit fails.
    const DWORD page = protect & ~SEC_COMMIT;
    // The two halves form one 64-bit size; for example, high 0 and low 0x10000 give 65536 bytes.
    const ULONGLONG size = (static_cast<ULONGLONG>(maximumSizeHigh) << 32) | maximumSizeLow;
    if ((page != PAGE_READWRITE && page != PAGE_READONLY) || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (size > platform::kMaxMappingBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A read-only block's handle is granted only FILE_MAP_READ, which MapViewOfFile checks before
    // giving a write view.
    const bool writable = page == PAGE_READWRITE;
    const DWORD access = writable ? FILE_MAP_ALL_ACCESS : FILE_MAP_READ;
    // A null or empty name makes a private block that is never registered, so no other open can
    // find it.
    if (name == nullptr || *name == 0) {
        auto mapping = std::make_shared<MappingObject>(std::u16string(), writable);
        const DWORD error = mapping->MakePrivate(size);
        if (error != ERROR_SUCCESS) {
            SetLastError(error);
            return nullptr;
        }
        const HANDLE handle = platform::AddKernelObject(mapping, access);
        if (handle) SetLastError(ERROR_SUCCESS);
        return handle;
    }
    return platform::FindOrMakeMapping(name, size, writable, access);
}

LPVOID MapViewOfFile(HANDLE handle, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes)
{
    DWORD granted = 0;
    // granted receives the access the handle was made with.
    auto mapping = platform::GetKernelObjectAs<platform::MappingObject>(handle, &granted);
    if (!mapping) return nullptr;
    // FILE_MAP_ALL_ACCESS contains the copy bit too: only FILE_MAP_COPY alone asks for copy-on-write.
    const bool copy = access == FILE_MAP_COPY;
    // FILE_MAP_ALL_ACCESS contains the write bit, so it gives a shared, writable view.
    const bool write = (access & FILE_MAP_WRITE) != 0;
    if (!copy && !write && !(access & FILE_MAP_READ)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A write view needs both a writable block and a handle granted write.
    if (write && (!mapping->Writable() || !(granted & FILE_MAP_WRITE))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const ULONGLONG offset = (static_cast<ULONGLONG>(offsetHigh) << 32) | offsetLow;
    // For example, offset 65536 passes and offset 4096 fails.
    if (offset % platform::kViewAlignment != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    // The subtraction follows the offset check, so offset plus bytes cannot overflow; a
    // 131072-byte block at offset 65536 accepts at most 65536 bytes.
    if (offset >= mapping->Size() || bytes > mapping->Size() - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // bytes 0 maps the rest of the block: 65536 bytes in the example above.
    const std::size_t length = bytes != 0 ? bytes : static_cast<std::size_t>(mapping->Size() - offset);
    // A copy view is writable but MAP_PRIVATE, so its writes never reach the block or any other
    // view.
    const int prot = (write || copy) ? PROT_READ | PROT_WRITE : PROT_READ;
    void* address = ::mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, mapping->Descriptor(),
                           static_cast<off_t>(offset));
    if (address == MAP_FAILED) {
        SetLastError(platform::ErrorFromErrno(errno));
        return nullptr;
    }
    auto& table = platform::Views();
    std::lock_guard<std::mutex> guard(table.lock);
    // The entry holds the block, so the view keeps it alive after its handle is closed.
    table.views[address] = platform::View{std::move(mapping), length};
    return address;
}

BOOL UnmapViewOfFile(LPCVOID address)
{
    platform::View view;  // its block may go when this is dropped, after the table lock
    auto& table = platform::Views();
    {
        std::lock_guard<std::mutex> guard(table.lock);
        const auto it = table.views.find(address);
        if (it == table.views.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        view = std::move(it->second);
        table.views.erase(it);
    }
    ::munmap(const_cast<void*>(address), view.length);
    return TRUE;
}
