/*
 * Gives index access to PointRecord's fourteen fields through a table of member pointers, so loops
 * can walk a row column by column.
 */
#include "controller/PointRecord.h"

namespace {

using FieldPointer = std::int32_t PointRecord::*;
// Entry order must follow the Field enum, since Field(kM) reads the entry at kM.
constexpr FieldPointer kFields[PointRecord::kFieldCount] = {
    &PointRecord::number, &PointRecord::m,  &PointRecord::p,  &PointRecord::s, &PointRecord::ac,
    &PointRecord::dc,     &PointRecord::q,  &PointRecord::zl, &PointRecord::zh, &PointRecord::n,
    &PointRecord::j,      &PointRecord::f,  &PointRecord::c,  &PointRecord::t,
};

}  // namespace

std::int32_t& PointRecord::Field(int index) { return this->*kFields[index]; }

std::int32_t PointRecord::Field(int index) const { return this->*kFields[index]; }
