import { platform } from "../bridge";

// Texts that name how the program does something on this computer. The
// Windows build uses the Windows mechanisms; the Linux build names its own.
const WINDOWS = {
  keyVaultBadge: "Windows DPAPI · Write-Only",
  keyVaultNote:
    "Once saved, your key is encrypted with Windows DPAPI (bound to your Windows user profile) and can never be viewed again.",
  keySaved: "Key encrypted via Windows DPAPI and locked.",
  launchAtStartup: "Start quietly in the system tray when you sign in to Windows.",
  appearanceMode: "Choose Light, Dark, or follow your Windows system theme.",
  portableOn: "Portable Mode active — your Vault, Glossary, and Settings live beside Vorlane.exe.",
  portableOff:
    "Standard AppData mode. Create an empty portable.txt file next to Vorlane.exe to enable Portable Data Mode.",
  standardBadge: "AppData",
  termsKeyMechanism: "Windows DPAPI",
  termsKeyBinding: "bound to your Windows user account",
  termsKeyWarning:
    "No local program can defend against malware or against someone with full access to your unlocked Windows desktop. Protect your Windows account and replace your keys from time to time.",
  termsOllamaSource: "the official Windows installer",
  termsOllamaHost: "ollama.com",
  pausedAppPlaceholder: "Or enter process name (e.g. photoshop.exe)",
};

const LINUX: typeof WINDOWS = {
  keyVaultBadge: "AES-256-GCM · Write-Only",
  keyVaultNote:
    "Once saved, your key is sealed with AES-256-GCM under a per-user key kept in the Secret Service, or in a key file readable only by you, and can never be viewed again.",
  keySaved: "Key sealed with AES-256-GCM and locked.",
  launchAtStartup: "Start quietly in the system tray when your user session starts.",
  appearanceMode: "Choose Light, Dark, or follow your system theme.",
  portableOn: "Portable Mode active — your Vault, Glossary, and Settings live beside the vorlane program.",
  portableOff:
    "Standard per-user mode (your configuration folder). Create an empty portable.txt file next to the vorlane program to enable Portable Data Mode.",
  standardBadge: "Per-user",
  termsKeyMechanism: "AES-256-GCM",
  termsKeyBinding: "under a per-user key kept in the Secret Service, or in a key file readable only by you",
  termsKeyWarning:
    "No local program can defend against malware or against someone with full access to your unlocked user session. Protect your account and replace your keys from time to time.",
  termsOllamaSource: "the official Linux release archive",
  termsOllamaHost: "github.com/ollama",
  // Linux knows a process by its executable's name, with no extension.
  pausedAppPlaceholder: "Or enter process name (e.g. gimp)",
};

export type PlatformTexts = typeof WINDOWS;

export function platformTexts(): PlatformTexts {
  return platform() === "linux" ? LINUX : WINDOWS;
}
