// What the benchmark programs that need the Qt application and the component library share: their main (an
// offscreen Qt application, the "C" numeric locale, the components registered and initialised around the run),
// and a view on a form to paint into.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/windows/forms.h"

#include <functional>

namespace qm::bench {

// Runs Body inside an offscreen Qt application with the components registered and initialised; its result. The
// application takes its own options out of argc and argv first.
int RunWithQtComponents(int& argc, char** argv, const std::function<int()>& Body);

// Runs the benchmarks the command line selects; AfterRun frees what they kept while Qt and the components
// still exist.
int RunQtBenchmarks(int argc, char** argv, const std::function<void()>& AfterRun);

// A view of class TView on a form of FormSize, with its window made and a client of Client: the view's border
// takes two pixels on each side. The form owns the view.
template <typename TView>
struct TViewOnForm
{
    TComponentPtr<TForm> Form = MakeComponent<TForm>(nullptr);
    TView* View = nullptr;

    TViewOnForm(TSize FormSize, TSize Client)
    {
        Form->SetBounds(0, 0, FormSize.cx, FormSize.cy);
        View = TComponent::Create<TView>(Form.get());
        View->SetParent(Form.get());
        View->SetBounds(0, 0, Client.cx + 4, Client.cy + 4);
        View->HandleNeeded();
    }
};

} // namespace qm::bench
