// One point-table row as the controller holds it, and the size of a table.
#pragma once

#include <cstdint>

inline constexpr int kPointCount = 255;

// One point-table row: fourteen signed 32-bit fields, the controller's raw
// integers. Field order is the grid's column order and the file's key order.
struct PointRecord {
    enum Field { kNumber, kM, kP, kS, kAC, kDC, kQ, kZL, kZH, kN, kJ, kF, kC, kT, kFieldCount };

    std::int32_t number = 0;  // 1 to 255; 0 marks an unused slot
    std::int32_t m = 0;
    std::int32_t p = 0;
    std::int32_t s = 0;
    std::int32_t ac = 0;
    std::int32_t dc = 0;
    std::int32_t q = 0;
    std::int32_t zl = 0;
    std::int32_t zh = 0;
    std::int32_t n = 0;
    std::int32_t j = 0;
    std::int32_t f = 0;
    std::int32_t c = 0;
    std::int32_t t = 0;

    // Field by column index (0 to 13); out-of-range indexes are a caller error.
    std::int32_t& Field(int index);
    std::int32_t Field(int index) const;

    bool IsUsed() const { return number != 0; }
    void Clear() { *this = PointRecord(); }

    friend bool operator==(const PointRecord&, const PointRecord&) = default;
};
