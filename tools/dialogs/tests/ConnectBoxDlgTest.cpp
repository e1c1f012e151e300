/*
 * Drives the connection dialog through its serial, TCP, dummy and no-choice cases against an
 * emulated line, then checks what kind of link it left behind. Each test writes a settings file
 * whose DefaultPort decides which kind the dialog starts with checked, and MakeLink builds and
 * initialises the link from that file. Run hands the dialog a pointer to that link and plays a
 * script of clicks through a modal run. The port set starts with nothing mapped; only ServeSerial
 * maps one number to the emulator's terminal. Message boxes are answered from a queue filled
 * before the run.
 */
#include "tools/dialogs/CommMsgDlg.h"
#include "tools/dialogs/ConnectBoxDlg.h"
#include "tools/tests/DialogTestSupport.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "comm/CommManager.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace toolstest;

// COM3 is the only number ever given a path. The limit of 4 goes both to the settings file and to
// the port set, so the two agree.
constexpr int kComNumber = 3;
constexpr int kMaxComPort = 4;

class ConnectBoxDlgTest : public ::testing::Test {
protected:
    // The link's settings file; then the link itself.
    void MakeLink(const std::string& extraIni = {})
    {
        // The tests call ServeSerial before this, so the port set is already in place when the
        // link is initialised.
        WriteCommIni(settings, kMaxComPort, extraIni);
        // emplace destroys any earlier link before building the new one, which lets a loop build a
        // fresh link on each pass.
        link.emplace();
        // A failed assertion here returns only from this helper; the calling test carries on.
        ASSERT_TRUE(link->Initialize());
    }
    // COM3 on the emulator's terminal, the other numbers on nothing.
    void ServeSerial()
    {
        const std::string path = emulator.ServePty();
        ASSERT_FALSE(path.empty()) << emulator.LastError();
        // Replacing the optional destroys the empty port set made at construction. The new set
        // maps only COM3, to the terminal's path.
        ports.emplace(kMaxComPort, std::map<int, std::string>{{kComNumber, path}});
    }
    INT_PTR Run(const std::function<void(uitest::DialogDriver&)>& script)
    {
        CConnectBoxDlg dlg;
        // MakeLink must have run first, or the optional is empty. The fixture's optional keeps the
        // link.
        dlg.m_pCommManager = &*link;
        return RunDialog(dlg, script);
    }

    // Members are built in declaration order and destroyed in reverse. The language, settings
    // folder and emulator therefore exist before the link and outlive it.
    ScopedEnv english{"QV_LANG", "en"};
    ScopedSettingsFolder settings;
    ScriptedMessageBox boxes;
    emu::Emulator emulator;
    // Starts with no number mapped, so a test that never serves a terminal sees no COM port at
    // all.
    std::optional<ScopedSerialPorts> ports{std::in_place, kMaxComPort, std::map<int, std::string>{}};
    std::optional<CCommManager> link;
};

// DefaultPort=1 starts the dialog on serial. Connect must end the dialog with IDOK and a ready
// link, and a line sent afterwards must reach the emulator.
TEST_F(ConnectBoxDlgTest, OpensTheChosenSerialPortAndClosesOnceTheLinkIsReady)
{
    ServeSerial();
    MakeLink("[General]\r\nDefaultPort=1\r\n");
    const INT_PTR result = Run([&](uitest::DialogDriver& d) {
        EXPECT_EQ(d.Check(IDC_CONNECT_SERIAL), BST_CHECKED);
        EXPECT_EQ(d.Text(IDC_CONNECT_PORT_LIST), CString(u"COM3")) << "only the ports that open are offered";
        EXPECT_TRUE(d.Enabled(IDC_CONNECT_PORT_LIST));
        EXPECT_FALSE(d.Enabled(IDC_CONNECT_IP_ADDRESS));
        d.Click(IDC_CONNECT_CONNECT);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(link->IsReady(), 1);
    EXPECT_EQ(link->GetPortType(), PORT_SERIAL);
    EXPECT_EQ(link->GetComPort(), kComNumber);
    ASSERT_EQ(link->SendData(u"@?K12.1\r\n"), 1);
    // Messages keep being pumped until the emulator has logged the sent command.
    EXPECT_TRUE(PumpUntil([&] { return !emulator.ReceivedCommands().empty(); }));
}

TEST_F(ConnectBoxDlgTest, OpensATcpLinkToTheTypedAddressAndPort)
{
    emulator.AddController(1, "LB");
    const uint16_t port = emulator.ServeTcp();
    ASSERT_NE(port, 0) << emulator.LastError();
    MakeLink("[General]\r\nDefaultPort=2\r\n[TCPIP]\r\nIPAddress1=127\r\nIPAddress2=0\r\nIPAddress3=0\r\n"
             "IPAddress4=1\r\nPortNumber=1\r\n");
    const INT_PTR result = Run([&](uitest::DialogDriver& d) {
        EXPECT_EQ(d.Check(IDC_CONNECT_TCP), BST_CHECKED) << "the link last opened over TCP";
        EXPECT_TRUE(d.Enabled(IDC_CONNECT_IP_ADDRESS));
        EXPECT_TRUE(d.Enabled(IDC_CONNECT_TCP_PORT));
        EXPECT_FALSE(d.Enabled(IDC_CONNECT_PORT_LIST));
        EXPECT_EQ(d.Text(IDC_CONNECT_TCP_PORT), CString(u"1"));
        d.Retype(IDC_CONNECT_TCP_PORT, CString::FromUtf8(std::to_string(port)).GetString());
        d.Click(IDC_CONNECT_CONNECT);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(link->IsReady(), 1);
    EXPECT_EQ(link->GetPortType(), PORT_TCP);
    EXPECT_EQ(link->GetHostName(), CString(u"127.0.0.1"));
    EXPECT_EQ(link->GetTCPPort(), port);
    // Confirms from the emulator's side that a client arrived, within ten seconds.
    EXPECT_TRUE(emulator.WaitForTcpClients(1, std::chrono::seconds(10)));
}

TEST_F(ConnectBoxDlgTest, TheDummyConnectionNeedsNoPortButTheSerialChoiceNeedsOne)
{
    struct Case {
        const char* name;
        bool portPresent;
        bool connects;
    };
    // Both cases share one fixture, so each pass ends by resetting the link, the ports and the
    // emulator by hand.
    for (const Case& c : {Case{"a serial port is present", true, true}, Case{"no COM port at all", false, false}}) {
        SCOPED_TRACE(c.name);
        if (c.portPresent) ServeSerial();
        MakeLink("[General]\r\nDefaultPort=1\r\n");
        // Only the case with no port queues an answer. Dummy followed by Connect is expected to
        // fail there with this message and leave the dialog open.
        if (!c.connects) boxes.Answer(IDOK, u"Cannot create connection");
        const INT_PTR result = Run([&](uitest::DialogDriver& d) {
            if (!c.portPresent) {
                EXPECT_EQ(d.Text(IDC_CONNECT_PORT_LIST), CString(u"No COM port"));
            }
            d.Click(IDC_CONNECT_DUMMY);
            d.Click(IDC_CONNECT_CONNECT);
            if (!c.connects) {
                EXPECT_TRUE(d.Enabled(IDC_CONNECT_CONNECT)) << "the dialog stays for another try";
                d.Click(IDCANCEL);
            }
        });
        EXPECT_EQ(result, c.connects ? IDOK : IDCANCEL);
        EXPECT_EQ(link->IsOpen(), c.connects ? 1 : 0);
        if (c.connects) {
            EXPECT_EQ(link->GetPortType(), PORT_OFFLINE);
            EXPECT_EQ(link->IsReady(), 1) << "a dummy link is ready at once";
        }
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        // The link goes first, then the port set is rebuilt empty, so the next pass has no COM
        // port unless it serves one.
        link.reset();
        ports.reset();
        ports.emplace(kMaxComPort, std::map<int, std::string>{});
        emulator.Stop();
    }
    // Checked once, after both passes, over everything the emulator received during them.
    EXPECT_TRUE(emulator.ReceivedBytes().empty()) << "a dummy link sends nothing";
}

TEST_F(ConnectBoxDlgTest, WithNoKindChosenNothingIsEnabledAndNothingOpens)
{
    // DefaultPort=0 leaves both kind buttons unchecked.
    MakeLink("[General]\r\nDefaultPort=0\r\n");
    boxes.Answer(IDOK, u"Cannot create connection");
    const INT_PTR result = Run([&](uitest::DialogDriver& d) {
        EXPECT_EQ(d.Check(IDC_CONNECT_SERIAL), BST_UNCHECKED);
        EXPECT_EQ(d.Check(IDC_CONNECT_TCP), BST_UNCHECKED);
        for (int id : {IDC_CONNECT_PORT_LIST, IDC_CONNECT_SETTINGS, IDC_CONNECT_IP_ADDRESS, IDC_CONNECT_TCP_PORT}) {
            SCOPED_TRACE(id);
            EXPECT_FALSE(d.Enabled(id));
        }
        // Connect with no kind chosen must raise the queued message and keep the dialog open.
        d.Click(IDC_CONNECT_CONNECT);
        d.Click(IDC_CONNECT_TCP);
        // Lets the click's handler run before the TCP port box is checked for being enabled.
        uitest::Pump(50);
        EXPECT_TRUE(d.Enabled(IDC_CONNECT_TCP_PORT)) << "choosing a kind enables its controls";
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(link->IsOpen(), 0);
}

TEST_F(ConnectBoxDlgTest, AnAddressThatRefusesEndsInTheMessageNotAWait)
{
    // Serving and then stopping leaves a port number that nothing listens on, so the connection is
    // refused.
    const uint16_t port = emulator.ServeTcp();
    ASSERT_NE(port, 0) << emulator.LastError();
    emulator.Stop();
    MakeLink("[General]\r\nDefaultPort=2\r\n[TCPIP]\r\nIPAddress1=127\r\nIPAddress2=0\r\nIPAddress3=0\r\n"
             "IPAddress4=1\r\nPortNumber=" + std::to_string(port) + "\r\n");
    // The link tells why; the dialog that it could not connect.
    boxes.Answer(IDOK, u"refused").Answer(IDOK, u"Cannot create connection");
    const INT_PTR result = Run([&](uitest::DialogDriver& d) {
        d.Click(IDC_CONNECT_CONNECT);
        EXPECT_TRUE(d.Enabled(IDCANCEL));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(link->IsOpen(), 0);
    // The refusal must not leave the wait window behind.
    EXPECT_EQ(GetCommMessage(), nullptr) << "the wait message is gone";
}

}  // namespace
