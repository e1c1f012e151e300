/*
 * Turns controller status values into display texts. It maps the state code to words, and an I/O
 * bit to its terminal name plus the function a parameter chose for it. It formats a whole status
 * record into strings, each field with its fixed number of decimals.
 */
#include "manager/app/StatusDisplay.h"

#include "controller/NumberText.h"
#include "resources/manager/resource_ids.h"

namespace {

// Parameters that choose the function of the input terminals IN0..IN7
// (K21..K28) and of the output terminals OUT0..OUT5 (K32..K37).
constexpr int kFirstInputFunction = 21;
// Eight input terminals have a function parameter and six output terminals do; bits beyond these
// get only their name.
constexpr int kInputFunctions = 8;
constexpr int kFirstOutputFunction = 32;
constexpr int kOutputFunctions = 6;

CString Integer(int value)
{
    CString text;
    text.Format(u"%d", value);
    return text;
}

}  // namespace

CString StatusCodeText(std::int8_t code, ManualMotion motion)
{
    CString text;
    // Codes 0 to 9 and -1 have texts; any other code gives an empty string.
    if (code == 0) {
        text.LoadString(IDS_STATE_STOPPED);
    } else if (code >= 1 && code <= 8) {
        CString moveType;
        // Jog and inch override the move type. Otherwise the code picks one of eight consecutive
        // ids: for example, code 3 gives IDS_STATE_MOVE_1 + 2.
        moveType.LoadString(motion == ManualMotion::Jog    ? IDS_STATE_MOVE_JOG
                            : motion == ManualMotion::Inch ? IDS_STATE_MOVE_INCH
                                                           : IDS_STATE_MOVE_1 + static_cast<UINT>(code - 1));
        text.Format(IDS_STATE_MOVING, moveType);
    } else if (code == 9) {
        text.LoadString(IDS_STATE_HOMING);
    } else if (code == -1) {
        text.LoadString(IDS_STATE_ALARM);
    }
    return text;
}

CString IoBitName(bool output, int bit, const ParamDefTable* table, const RobotParameterSet* values)
{
    CString text;
    text.Format(output ? u"OUT%d" : u"IN%d", bit);
    // The terminals whose function a parameter chooses.
    const int first = output ? kFirstOutputFunction : kFirstInputFunction;
    const int count = output ? kOutputFunctions : kInputFunctions;
    // Without a table or values, or for a bit outside the terminals with a function parameter,
    // only the bare terminal name is returned: for example, output bit 6 gives "OUT6".
    if (!table || !values || bit < 0 || bit >= count) return text;
    const int number = first + bit;
    // The table is indexed from 0 while parameters are numbered from 1. For example, input bit 2
    // reads K23 and table entry 22.
    const CString function = (*table)[static_cast<std::size_t>(number - 1)].ChoiceText(values->K(number));
    // Two blanks separate the terminal from its function. A choice without text leaves the name
    // alone.
    if (!function.IsEmpty()) text += u"  " + function;
    return text;
}

ControllerStatusTexts FormatControllerStatus(const ControllerStatus& s, int positionDecimals, ManualMotion motion)
{
    ControllerStatusTexts t;
    // The position uses the caller's decimals; the other decimal fields have fixed counts of 2, 1
    // and 3.
    t.position = FormatFixedDecimals(s.d0, positionDecimals);
    t.speed = FormatFixedDecimals(s.d1, 2);
    t.state = StatusCodeText(s.d18, motion);
    t.point = Integer(s.d13);
    t.d2 = Integer(s.d2);
    t.d14 = Integer(s.d14);
    t.d9 = FormatFixedDecimals(s.d9, 1);
    t.d10 = Integer(s.d10);
    t.d16 = FormatFixedDecimals(s.d16, 3);
    t.runningTime = FormatDuration(s.d15);
    return t;
}
