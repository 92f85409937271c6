#pragma once

// The report control's automatic column sizing: the columns share the list's width in the
// proportions of their widths when set, so the report never scrolls sideways; columns before
// the first sized one keep their width.

class QTreeView;

namespace orv::toolkit {

// Sizes the columns from firstSized on to fill the view's width, now and on every resize.
void FitColumnsToWidth(QTreeView* view, int firstSized);

} // namespace orv::toolkit
