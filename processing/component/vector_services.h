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
    // Replaces the objects with those read from the stream's position, and repaints. False, with the objects as
    // they were, when the stream holds no objects or they could not be read to their end.
    virtual bool LoadFromStreamCVV(TStream* Stream) = 0;
    // Writes the layers (their pictures stored as Compression says: -1 raw and deflated, else a file type code)
    // and then all objects.
    virtual void SaveToStreamAll(TStream* Stream, int32_t Compression) = 0;
    // Reads what SaveToStreamAll wrote, replacing layers and objects; false, with neither changed, unless both
    // parts were read.
    virtual bool LoadFromStreamAll(TStream* Stream) = 0;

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
