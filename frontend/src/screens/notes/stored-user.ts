import { storage, storageKeys } from "../../services/storage";

// The signed-in user's record as sign-in stored it; only its id is used here.
export function storedUser(): { id: string } | null {
  const text = storage.read(storageKeys.user);
  return text ? (JSON.parse(text) as { id: string }) : null;
}
