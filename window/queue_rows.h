#pragma once
// The queue list's rows, drawn from the batch: each job's name and status
// text, its progress stage, tag marker and cut mark, and the selection, which
// the batch keeps beside its jobs.

#include <string>

#include "batch/batch.h"
#include "ui/list_view.h"

class QueueRows : public ui::ListModel {
public:
    explicit QueueRows(batch::Batch& batch) : batch_(batch) {}

    int rowCount() const override { return batch_.count(); }
    // Column 0: the source's name; column 1: the status.
    std::string rowText(int row, int column) const override;
    int rowImage(int row) const override;
    int rowStateImage(int row) const override;
    bool rowCut(int row) const override { return batch_.entry(row).cut; }
    bool rowSelected(int row) const override { return batch_.entry(row).selected; }
    int selectedRowCount() const override { return batch_.selectedCount(); }
    int focusedRow() const override { return batch_.focusedRow(); }
    void userSelected(int first, int last, bool selected) override { batch_.setSelected(first, last, selected); }
    void userFocused(int row) override { batch_.setFocused(row); }

private:
    batch::Batch& batch_;
};
