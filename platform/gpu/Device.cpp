// The device, its default library of registered functions, buffers and pipelines.
#include "platform/gpu/Device.h"

#include <cstring>
#include <map>

#include "platform/gpu/Commands.h"

namespace pf::gpu {
namespace {

// Keeps one process-wide table of named shader functions and builds buffers and pipelines for the
// device. Each Library looks names up in this same table, so it does not matter which Library
// object is asked. The table is created on first use, so registration may run during static
// initialisation. Pipelines share ownership of their functions and keep them after a name is
// replaced or the table is cleared.
std::map<std::string, std::shared_ptr<const Function>>& defaultFunctions() {
    static std::map<std::string, std::shared_ptr<const Function>> all;
    return all;
}

} // namespace

std::shared_ptr<Buffer> Buffer::create(const void* bytes, std::size_t length) {
    auto made = std::shared_ptr<Buffer>(new Buffer());
    made->m_contents.resize(length);
    // With null bytes the buffer keeps its length and stays zero-filled.
    if (bytes && length) std::memcpy(made->m_contents.data(), bytes, length);
    return made;
}

void Library::registerDefaultFunction(Function function) {
    // Copied first, because the function, name included, is moved away on the next line.
    auto name = function.name;
    defaultFunctions()[name] = std::make_shared<const Function>(std::move(function));
}

void Library::forgetDefaultFunctionsForTesting() { defaultFunctions().clear(); }

std::shared_ptr<const Function> Library::newFunction(const std::string& name) const {
    auto found = defaultFunctions().find(name);
    return found == defaultFunctions().end() ? nullptr : found->second;
}

std::shared_ptr<Device> Device::systemDefault() {
    static const std::shared_ptr<Device> device(new Device());
    return device;
}

std::shared_ptr<CommandQueue> Device::newCommandQueue() { return CommandQueue::create(); }

std::shared_ptr<Buffer> Device::newBuffer(const void* bytes, std::size_t length) const {
    return Buffer::create(bytes, length);
}

std::shared_ptr<RenderPipelineState> Device::newRenderPipelineState(const RenderPipelineDescriptor& descriptor) const {
    const auto& vertex = descriptor.vertexFunction;
    const auto& fragment = descriptor.fragmentFunction;
    // Rejects a function of the wrong kind too, since its callable is empty; the rasteriser calls
    // both without checking.
    if (!vertex || !vertex->vertex || !fragment || !fragment->fragment) return nullptr;
    if (bytesPerPixel(descriptor.colorPixelFormat) == 0) return nullptr;
    auto made = std::shared_ptr<RenderPipelineState>(new RenderPipelineState());
    made->m_vertex = vertex;
    made->m_fragment = fragment;
    made->m_format = descriptor.colorPixelFormat;
    return made;
}

} // namespace pf::gpu
