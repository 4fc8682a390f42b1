// What undo uses of a vector-object view: its objects, and its layers with its objects, as streams.
#pragma once

#include <cstdint>
#include <memory>

class TStream;
class TCVViewServices;

// The vector view implements this; the processing component reaches it through the view it is attached to.
class TCVVectorServices
{
public:
    // Writes every vector object at the stream's position.
    virtual void SaveToStreamCVV(TStream* Stream) = 0;
    // Replaces the objects with those read from the stream's position, and repaints.
    virtual void LoadFromStreamCVV(TStream* Stream) = 0;
    // Writes the layers and the objects; Index -1 writes all objects.
    virtual void SaveToStreamAll(TStream* Stream, int32_t Index) = 0;
    // Reads what SaveToStreamAll wrote, replacing layers and objects.
    virtual void LoadFromStreamAll(TStream* Stream) = 0;

protected:
    TCVVectorServices() = default;
    TCVVectorServices(const TCVVectorServices&) = default;
    TCVVectorServices& operator=(const TCVVectorServices&) = default;
    ~TCVVectorServices() = default;
};

// Frees the view component behind the services it holds.
struct TCVViewServicesFree
{
    void operator()(TCVViewServices* Services) const;
};
// A view held through its services by whoever made it.
using TCVViewServicesPtr = std::unique_ptr<TCVViewServices, TCVViewServicesFree>;

namespace qm {

// A vector view made by the hook table's VectorView slot: without owner and without a window, held by the caller;
// its GetVectorView() answers its vector services. Nil when the slot is empty or made no view.
TCVViewServicesPtr MakeVectorView();

} // namespace qm
