// The toolkit's widget, as code outside the platform names it (a test that reads what a window draws): only the
// platform names the toolkit.
#pragma once

class QWidget;

namespace qm {

using TNativeWidget = QWidget;

} // namespace qm
