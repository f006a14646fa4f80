#pragma once

class QWidget;

namespace Korvel::GUI {

// Every label, button, check box, spin box and combo box under root made at least as large as its text needs
// in the font and style in use; one of fixed size stays fixed at the larger size. The form's widths suit a
// smaller font than many desktops have, and a cut caption or number misleads.
void fit_to_texts(QWidget* root);

} // namespace Korvel::GUI
