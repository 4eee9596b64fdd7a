#pragma once
// Lets go of what a worker that ended abruptly may still hold in the display: input synthesised
// there stays pressed for the whole server until someone releases it.
namespace platform {
class InputInjector;
}

namespace app {

// Releases the left mouse button and every key of kWorkerKeys through `injector`, and logs it.
void release_worker_input(platform::InputInjector& injector);

// The same through an injector of the current display, made for this call.
void release_worker_input_on_display();

}  // namespace app
