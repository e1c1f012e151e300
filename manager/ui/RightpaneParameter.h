// The parameter pane: the description box above the parameter grid, one
// group of parameters at a time, and the network-parameter button.
#pragma once

#include "manager/ui/PaneDialog.h"
#include "manager/ui/ParameterGrid.h"
#include "platform/ui/GdiObject.h"

class CRightpaneParameter : public CPaneDialog {
public:
    // The description box: its background and the frame painted around it.
    static constexpr COLORREF kDescriptionBack = RGB(193, 218, 255);
    static constexpr COLORREF kDescriptionFrame = RGB(113, 158, 211);

    CRightpaneParameter();

    // With option set every row's value is stored once as if it had been
    // entered (values the controller sent out of range or unrounded are
    // marked as edits).
    BOOL CreateParamPane(CWnd* pParent, ControllerData* pData, const WORD* pConnectionKind, RobotParameterSet* pReference,
                         BOOL option = FALSE);
    void SetGroup(char group) { m_group = group; }
    char Group() const { return m_group; }
    void RefreshPane() override;
    BOOL StoreValues(ControllerData* target) override;
    BOOL TakeValues(const ControllerData* source) override;
    BOOL Layout(int cx, int cy) override;
    BOOL IsGridShown() override { return m_grid.m_bRedrawLocked ? FALSE : TRUE; }
    void Print() override;
    void PrintPreview() override;
    void Lock(BOOL lock) override { m_grid.LockParamGrid(lock); }
    void EditCommand(UINT id) override { m_grid.ApplyEditCommand(id); }
    BOOL AllowsEdit(UINT id) override { return m_grid.AllowsEditCommand(id); }
    void RefreshParameter(int index) { m_grid.RefreshParamRow(index); }
    void ShowNetworkButton(bool show);
    CParameterGrid& Grid() { return m_grid; }
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnInitDialog() override;
    afx_msg LRESULT OnCellDescription(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAccessLevel(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnParameterEdited(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnContextMenuMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnNetworkParameter();
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    int AccessLevel() const;
    void PreparePrint();

    CParameterGrid m_grid;
    RobotParameterSet* m_pReference = nullptr;
    char m_group = 0;
    bool m_networkShown = false;
    HACCEL m_accelerators;
    CBrush m_descriptionBrush;
};
