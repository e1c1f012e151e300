// Initialises a connected controller with new data: it reads which
// controller and robot are connected, has the new data completed for them,
// asks, and writes them into the controller, keeping the controller's own
// field-bus settings (K80 to K82; an EtherNet/IP controller gets the default
// addresses, a Profinet one its default communication data).
//
//   CDlgTransportGenerationV2 dlg(parent);
//   dlg.SetComPort(port);      // optional preset
//   dlg.DoModal();
//
// The user completes the data in the add-new wizard in generation mode.
#pragma once

#include "manager/dialogs/DlgTransportBase.h"

class CDlgTransportGenerationV2 : public CDlgTransportBase {
public:
    explicit CDlgTransportGenerationV2(CWnd* pParent = nullptr);

    // Completes the record whose controller and robot texts are set, in the
    // add-new wizard in generation mode; false when the user cancelled (the
    // run then ends without a message).
    static bool CompleteWithWizard(ControllerData& record);

protected:
    UINT CaptionId() const override;
    bool RunOnOpenConnection(CWnd* frame, int comPort) override;
    bool RunOnFreeNode(int comPort, int node, const CString& scannedName) override;

private:
    bool Generate(CDataManager& manager, int node, int comPort, const CString& controller, CWnd* frame);
    bool TransportGenerationConfirm(int comPort, const CString& controller, const CString& robot, int mode,
                                    int node);
    bool TransportGenerationWrite(CDataManager& manager, int node);

    ControllerDataSlot m_record;
    bool m_partlyWritten = false;
};
