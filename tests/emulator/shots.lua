-- Screenshots of the demo program in fceux: after two seconds (PREFIX-start.png); then, when
-- TAMLO_RIGHT is more than 0, after holding Right that many frames (PREFIX-right.png) and Left
-- TAMLO_LEFT frames more (PREFIX-left.png). Ends fceux itself.
local prefix = os.getenv("TAMLO_SHOTS")
local right = tonumber(os.getenv("TAMLO_RIGHT") or "0")
local left = tonumber(os.getenv("TAMLO_LEFT") or "0")

emu.speedmode("maximum")
local function wait(frames)
  for _ = 1, frames do emu.frameadvance() end
end
local function hold(button, frames)
  for _ = 1, frames do
    joypad.set(1, {[button] = true})
    emu.frameadvance()
  end
end
-- The picture is written when the next frame is drawn.
local function shot(name)
  gui.savescreenshotas(prefix .. "-" .. name .. ".png")
  wait(2)
end

wait(120)
shot("start")
if right > 0 then
  hold("right", right)
  wait(4)
  shot("right")
  hold("left", left)
  wait(4)
  shot("left")
end
os.exit(0)
