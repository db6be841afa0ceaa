#pragma once
// Whether the program runs in a sandbox that grants folders one by one.
// Programs on this system use every folder their user may use: no sandbox.
namespace Sandbox {

bool aktiv();

}  // namespace Sandbox
