#pragma once

class QScrollArea;
class QSize;
class QWidget;

namespace Korvel::GUI {

// Every label, button, check box, spin box and combo box under root made at least as large as its text needs
// in the font and style in use; one of fixed size stays fixed at the larger size. The form's widths suit a
// smaller font than many desktops have, and a cut caption or number misleads.
void fit_to_texts(QWidget* root);

// The least size the widget's layout gives it now, after a change to what it holds that the layouts have not
// heard of yet.
QSize fit_minimum_size(QWidget* widget);

// Every scroll area under root made at least as large as what it holds needs, once that has been fitted to its
// texts: an area kept at the form's size would cut the buttons and values it holds.
void fit_scroll_areas(QWidget* root);

// The scroll area at least as wide as content of the width, with its vertical scroll bar beside it: it may
// scroll up and down, never cut its content at a side.
void fit_whole_across(QScrollArea* scroll, int content_width);

} // namespace Korvel::GUI
