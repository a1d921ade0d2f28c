// The product's name and tagline. Every user text that names the product takes it from here.
export const BRAND = {
  name: "plova",
  tagline: "Stay connected to the people that matter.",
} as const;
