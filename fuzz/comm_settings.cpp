// The link settings file "CommMan.ini", in memory: read, written back over
// its own text (the writer keeps the lines it does not own), and read again.
#include "comm/CommSettings.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::ProfileText text(fuzz::AsBytes(data, size));
    commsettag record;
    comm::ReadCommSettings(text, record);
    if (comm::WriteCommSettings(text, record)) {
        commsettag again;
        comm::ReadCommSettings(platform::ProfileText(text.Bytes()), again);
        // What the file keeps comes back as it was written.
        if (again.nDefPortType != record.nDefPortType || again.nBaudRate != record.nBaudRate ||
            again.nDataBit != record.nDataBit || again.nParityBit != record.nParityBit ||
            again.nStopBit != record.nStopBit || again.nFlowControl != record.nFlowControl ||
            again.wMaxComPort != record.wMaxComPort || again.nComPort != record.nComPort ||
            again.wTCPPort != record.wTCPPort)
            __builtin_trap();
        for (int i = 0; i < 4; ++i)
            if (again.byIPAddress[i] != record.byIPAddress[i]) __builtin_trap();
        // And what it does not write stays as it was read.
        if (again.wCRReceive != record.wCRReceive || again.wCRSend != record.wCRSend ||
            again.wDelayPerChar != record.wDelayPerChar || again.wDelayPerLine != record.wDelayPerLine)
            __builtin_trap();
    }
    return 0;
}
