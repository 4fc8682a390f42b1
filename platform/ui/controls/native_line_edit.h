// The toolkit's one-line text box, as the components name the one inside a file dialog window: only the platform
// names the toolkit.
#pragma once

class QLineEdit;

namespace qm {

using TNativeLineEdit = QLineEdit;

} // namespace qm
